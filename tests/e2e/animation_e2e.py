"""Animation: dragging the "Animation" slider rewrites the nine animated joints, moving their
sliders and the figure, while the four other joints keep their values; Animate > Enable keeps
the view redrawing."""

import math
import os
import time

from e2e_harness import (CONTROL_NAMES, ROW_HEIGHT, SLIDER_AREA, expect, poll, run_scenario,
                         slider_box, slider_reading)

ANIMATION = 0
ANIMATED = {1, 2, 3, 5, 6, 7, 9, 10, 11}
UNANIMATED = {4, 8, 12, 13}
BOTTOM = ROW_HEIGHT * len(CONTROL_NAMES) - SLIDER_AREA[3]  # scroll offset at the bottom
MAGENTA = (255, 0, 255)


def cycle(t):
    """The joint values the animation writes for t, by control index."""
    return {
        9: 360 * t if t < 0.25 else 90 if t < 0.75 else 90 - 360 * (t - 0.75),
        7: 0 if t < 0.25 else 360 * (t - 0.25) if t < 0.5 else 90,
        3: -90 * t,
        6: 180 * t if t < 0.5 else 90,
        5: 0 if t < 0.5 else 90 * (t - 0.5),
        10: 180 * t if t < 0.5 else 90,
        11: 0 if t < 0.5 else 90 * (t - 0.5),
        2: 90 * math.sin(12.566370964050293 * t),
        1: 3 - 2 * math.cos(18.84955644607544 * t),
    }


def visible_sliders(scroll):
    """Rows whose slider is wholly in view at this scroll offset."""
    rows = []
    for row in range(len(CONTROL_NAMES)):
        box = slider_box(row, scroll)
        if box[1] >= SLIDER_AREA[1] and box[1] + box[3] <= SLIDER_AREA[1] + SLIDER_AREA[3]:
            rows.append(row)
    return rows


def pose_by_hand(session):
    """Sets the four joints outside the cycle, and one inside it, away from their starts."""
    session.select_all_lines()
    session.wait_steady(session.control)
    session.scroll_sliders(to_bottom=True)
    for row, start, end in ((8, 0.5, 0.8), (12, 0.5, 0.25), (13, 0.1, 0.6), (9, 0.1, 0.3)):
        session.drag_slider(row, start, end, scroll=BOTTOM)
    bottom = session.wait_steady(session.control)
    session.scroll_sliders(to_bottom=False)
    session.drag_slider(4, 0.5, 0.7)
    top = session.wait_steady(session.control)
    return top, bottom


def changed_sliders(before, after, scroll):
    return {row for row in visible_sliders(scroll)
            if slider_reading(before, row, scroll) != slider_reading(after, row, scroll)}


def check_cycle(session):
    top_before, bottom_before = pose_by_hand(session)
    _, by_hand, _ = session.save_position(os.path.join(session.work, "by_hand.pos"))
    for index in UNANIMATED | {9}:
        expect(abs(by_hand[index]) > 5, f"control {index} was not moved by hand: {by_hand}")

    model_before = session.wait_steady(session.model)
    session.drag_slider(ANIMATION, 0.02, 0.88)
    model_after = session.wait_steady(session.model, differs_from=model_before,
                                      what="the figure to move")
    top_after = session.wait_steady(session.control)
    bottom_after = session.scroll_sliders(to_bottom=True)

    # On the screen, exactly the Animation slider and the nine animated ones moved.
    for before, after, scroll in ((top_before, top_after, 0),
                                  (bottom_before, bottom_after, BOTTOM)):
        in_view = set(visible_sliders(scroll))
        expected = (ANIMATED | {ANIMATION}) & in_view
        moved = changed_sliders(before, after, scroll)
        expect(moved == expected, f"sliders {sorted(moved)} changed at scroll {scroll}, "
               f"expected {sorted(expected)}")

    # In the saved file, the nine hold the cycle's values for t, the four keep theirs.
    _, after, _ = session.save_position(os.path.join(session.work, "animated.pos"))
    t = after[ANIMATION]
    expect(0.76 < t < 0.99, f"Animation reached {t}, outside the range this check needs")
    for index, value in cycle(t).items():
        expect(abs(after[index] - value) < 2e-3,
               f"{CONTROL_NAMES[index]} is {after[index]}, the cycle gives {value} at t={t}")
    for index in UNANIMATED:
        expect(after[index] == by_hand[index],
               f"{CONTROL_NAMES[index]} changed from {by_hand[index]} to {after[index]}")
    return model_after


def painted(picture, box):
    x, y, w, h = box
    return all(picture.pixel(x + i, y + j) == MAGENTA for i in (0, w - 1) for j in (0, h - 1))


def stays_painted(session, box, seconds=0.6, tries=3):
    """Paints over the view and reports whether the paint is still there after a while:
    it is, unless the view redraws. A redraw that was already due (a dialog closing, say)
    may wipe one paint, so a few tries are allowed; while the view redraws forty times a
    second no paint lasts."""
    for _ in range(tries):
        session.paint_over(session.model, box, MAGENTA)
        if painted(session.shot_model(), box):
            time.sleep(seconds)
            if painted(session.shot_model(), box):
                return True
    return False


def check_enable(session, picture):
    box = (20, 20, 60, 60)
    expect(stays_painted(session, box), "the view redrew with animation off")
    session.pick("Animate", "Enable")
    # While enabled the view is redrawn forty times a second, so paint keeps vanishing.
    for _ in range(3):
        session.paint_over(session.model, box, MAGENTA)
        poll(lambda: not painted(session.shot_model(), box), "the view to redraw")
    expect(session.wait_steady(session.model) == picture,
           "the redraws changed the picture although no control changed")
    session.pick("Animate", "Enable")
    session.wait_steady(session.model)
    expect(stays_painted(session, box), "the view kept redrawing after Enable was turned off")


def body(session):
    picture = check_cycle(session)
    check_enable(session, picture)
    expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")


run_scenario("animation", body)
