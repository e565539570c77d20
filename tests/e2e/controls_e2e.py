"""Controls: selecting list lines shows their sliders in index order, the scrollbar reaches all
fourteen, deselecting hides them, and a slider poses its joint and nothing else."""

from e2e_harness import (CONTROL_NAMES, ROW_HEIGHT, SLIDER_AREA, expect, label_box, run_scenario,
                         slider_box)

LEFT_UPPER_ARM_X = 4
ALL_ROWS_HEIGHT = ROW_HEIGHT * len(CONTROL_NAMES)  # 560


def shown(session, picture, scroll=0):
    return session.slider_labels(picture, scroll)


def expect_rows(session, picture, expected, scroll=0):
    """The label rows in view read as the given names, top to bottom, and nothing is shown
    below the last of them."""
    seen = shown(session, picture, scroll)
    expect(seen == expected, f"slider rows read {seen}, expected {expected}")


def is_empty(picture, box):
    area = picture.crop(box)
    first = area.pixel(0, 0)
    return all(area.pixel(x, y) == first for y in range(area.height) for x in range(area.width))


def check_selection(session):
    # One line: its label and slider alone, at the top.
    session.click_line(3)
    picture = session.wait_steady(session.control)
    expect_rows(session, picture, {0: "Torso Twist"})
    expect(not is_empty(picture, slider_box(0)), "no slider under the Torso Twist label")
    below = (SLIDER_AREA[0], SLIDER_AREA[1] + ROW_HEIGHT, SLIDER_AREA[2],
             SLIDER_AREA[3] - ROW_HEIGHT)
    expect(is_empty(picture, below), "something is shown below the one selected control")

    # Ctrl+click adds lines; the sliders stand in index order whatever the order of clicks.
    session.click_line(10, modifiers=("ctrl",))
    session.click_line(1, modifiers=("ctrl",))
    picture = session.wait_steady(session.control)
    expect_rows(session, picture, {0: "Neck Height", 1: "Torso Twist", 2: "Left Upper Leg X-Rot"})

    # Ctrl+click on a selected line takes it away again.
    session.click_line(3, modifiers=("ctrl",))
    picture = session.wait_steady(session.control)
    expect_rows(session, picture, {0: "Neck Height", 1: "Left Upper Leg X-Rot"})


def check_all_and_scrolling(session):
    session.select_all_lines()
    picture = session.wait_steady(session.control)
    # Rows 0 to 6 are in view, and the label of row 7 at the bottom edge.
    top_rows = {row: CONTROL_NAMES[row] for row in range(8)}
    expect_rows(session, picture, top_rows)

    # Dragging the scrollbar to its end shows the last rows, with the last slider flush with
    # the bottom: the column scrolls by 560 - 300 = 260 pixels.
    scroll = ALL_ROWS_HEIGHT - SLIDER_AREA[3]
    picture = session.scroll_sliders(to_bottom=True)
    expect_rows(session, picture, {row: CONTROL_NAMES[row] for row in range(7, 14)}, scroll)
    last = slider_box(len(CONTROL_NAMES) - 1, scroll)
    expect(last[1] + last[3] == SLIDER_AREA[1] + SLIDER_AREA[3] and
           not is_empty(picture, last), "the last slider does not end at the bottom")

    picture = session.scroll_sliders(to_bottom=False)
    expect_rows(session, picture, top_rows)

    # Deselecting every line empties the slider area.
    session.click_line(5)
    session.click_line(5, modifiers=("ctrl",))
    picture = session.wait_steady(session.control)
    expect(is_empty(picture, SLIDER_AREA), "sliders are still shown after deselecting all")


def rows_in_view(names, scroll):
    """{row: name} of the label rows fully in view when the column is scrolled by scroll."""
    rows = {}
    for row, name in enumerate(names):
        _, y, _, h = label_box(row, scroll)
        if y >= SLIDER_AREA[1] and y + h <= SLIDER_AREA[1] + SLIDER_AREA[3]:
            rows[row] = name
    return rows


def wheel_to_bottom(session):
    """Turns the mouse wheel down over the slider column, more than enough to reach its end."""
    before = session.shot_control()
    session.move_in(session.control, SLIDER_AREA[0] + 100, SLIDER_AREA[1] + 150)
    session.x("xdotool", "click", "--repeat", "30", "--delay", "20", "5")
    return session.wait_steady(session.control, differs_from=before,
                               what="the slider column to scroll")


def check_wheel_then_hide_and_show(session):
    """Scrolled to the bottom with the wheel, hiding sliders keeps the column on what is still
    shown, and showing one again leaves it where it is."""
    bottom = ROW_HEIGHT * len(CONTROL_NAMES) - SLIDER_AREA[3]
    session.select_all_lines()
    picture = wheel_to_bottom(session)
    expect_rows(session, picture, rows_in_view(CONTROL_NAMES, bottom), bottom)

    # One line alone: its label and slider at the top, not an empty grey column.
    session.click_line(LEFT_UPPER_ARM_X)
    picture = session.wait_steady(session.control)
    expect_rows(session, picture, {0: CONTROL_NAMES[LEFT_UPPER_ARM_X]})
    expect(not is_empty(picture, slider_box(0)), "no slider under the one selected label")

    # Thirteen from the bottom: 40 pixels fewer to scroll, the last slider still at the bottom.
    session.select_all_lines()
    wheel_to_bottom(session)
    session.click_line(0, modifiers=("ctrl",))
    picture = session.wait_steady(session.control)
    scroll = bottom - ROW_HEIGHT
    expect_rows(session, picture, rows_in_view(CONTROL_NAMES[1:], scroll), scroll)
    last = slider_box(len(CONTROL_NAMES) - 2, scroll)
    expect(not is_empty(picture, last), "the last slider is not at the bottom")

    # Showing the line again moves nothing already in view.
    session.click_line(0, modifiers=("ctrl",))
    picture = session.wait_steady(session.control)
    expect_rows(session, picture, rows_in_view(CONTROL_NAMES, scroll), scroll)
    session.click_line(5)
    session.click_line(5, modifiers=("ctrl",))


def check_arm_slider(session):
    """Dragging "Left Upper Arm X-Rot" swings the figure's left arm, which is on the left of
    the picture since the figure faces the camera; nothing else in the picture changes."""
    session.click_line(LEFT_UPPER_ARM_X)
    picture = session.wait_steady(session.control)
    expect_rows(session, picture, {0: "Left Upper Arm X-Rot"})
    before = session.shot_model()
    session.drag_slider(0, 0.5, 0.95)
    after = session.wait_steady(session.model, differs_from=before,
                                what="the figure to change")
    changed, box = before.difference(after)
    expect(changed > 300, f"only {changed} pixels changed")
    x0, y0, x1, y1 = box
    # The arm reaches out left of the body's axis at x 400 and stays at shoulder height:
    # the head (above y 200), the right arm and the legs and slab (below y 300) keep
    # every pixel.
    expect(x1 < 390 and y0 > 200 and y1 < 300,
           f"changes spread over {box}, beyond the figure's left arm")
    expect(not is_empty(session.shot_control(), slider_box(0)), "the slider vanished")


def body(session):
    check_selection(session)
    check_all_and_scrolling(session)
    check_wheel_then_hide_and_show(session)
    check_arm_slider(session)
    expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")


run_scenario("controls", body)
