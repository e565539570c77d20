"""Camera: in the view, a middle drag pans, a left drag orbits, a right drag dollies and the
wheel dollies in steps; the picture follows and a saved position file holds the camera the
drags made."""

import math
import os

from e2e_harness import expect, is_body_white, run_scenario


def is_eye_red(r, g, b):
    return r > 150 and g < 60 and b < 60


def figure(session, before):
    """Bounds of the figure's white body in the view once it has changed from before."""
    picture = session.wait_steady(session.model, differs_from=before,
                                  what="the view to change")
    return picture, picture.bounds(is_body_white), picture.bounds(is_eye_red)


def size(box):
    return box[2] - box[0] + 1, box[3] - box[1] + 1


def centre(box):
    return (box[0] + box[2]) / 2, (box[1] + box[3]) / 2


def near(a, b, tolerance):
    return abs(a - b) <= tolerance


def body(session):
    start = session.wait_steady(session.model)
    body0 = start.bounds(is_body_white)
    eyes0 = start.bounds(is_eye_red)
    middle = (400, 300)

    # Middle drag right and down: the target moves the other way, so the whole figure slides
    # with the mouse, at its distance of 50 about 0.67 pixels per pixel of drag, keeping its
    # size.
    session.drag_in(session.model, middle, (middle[0] + 60, middle[1] + 30), button=2)
    panned, body1, _ = figure(session, start)
    dx, dy = centre(body1)[0] - centre(body0)[0], centre(body1)[1] - centre(body0)[1]
    expect(30 < dx < 55 and 10 < dy < 30, f"pan moved the figure by {dx}, {dy}")
    expect(near(size(body1)[0], size(body0)[0], 3) and near(size(body1)[1], size(body0)[1], 3),
           f"pan changed the figure's size from {size(body0)} to {size(body1)}")

    # Left drag 90 pixels right: a turn of one radian about the target. The figure turns its
    # face (near side) to the right, and its outstretched arms, seen at an angle, look
    # shorter; its height stays.
    session.drag_in(session.model, middle, (middle[0] + 90, middle[1]), button=1)
    orbited, body2, eyes2 = figure(session, panned)
    expect(size(body2)[0] < 0.8 * size(body1)[0],
           f"orbit left the figure {size(body2)[0]} wide, was {size(body1)[0]}")
    expect(near(size(body2)[1], size(body1)[1], 0.1 * size(body1)[1]),
           f"orbit changed the figure's height from {size(body1)[1]} to {size(body2)[1]}")
    expect(eyes2 is not None and centre(eyes2)[0] > centre(body2)[0] + 5,
           f"the face {eyes2} did not turn right of the body's middle {centre(body2)}")

    # Right drag 100 pixels up: the eye moves 8 units closer, from 50 to 42, and the figure
    # grows by about 50/42.
    session.drag_in(session.model, middle, (middle[0], middle[1] - 100), button=3)
    dollied, body3, _ = figure(session, orbited)
    growth = size(body3)[1] / size(body2)[1]
    expect(1.1 < growth < 1.3, f"dolly scaled the figure by {growth:.3f}, expected about 1.19")

    # Three wheel steps up over the view bring the eye as much closer as a 75-pixel right-drag
    # up would, 6 units; a 75-pixel right-drag down then takes it back to 42.
    session.move_in(session.model, *middle)
    session.x("xdotool", "click", "--repeat", "3", "--delay", "60", "4")
    wheeled, body4, _ = figure(session, dollied)
    growth = size(body4)[1] / size(body3)[1]
    expect(1.1 < growth < 1.25, f"three wheel steps scaled the figure by {growth:.3f}, "
           "expected about 1.17")
    camera, _, _ = session.save_position(os.path.join(session.work, "wheel.pos"))
    expect(near(camera[2], -36.0, 2e-3), f"after three wheel steps up the dolly is {camera[2]}")
    session.drag_in(session.model, middle, (middle[0], middle[1] + 75), button=3)
    _, body5, _ = figure(session, wheeled)
    expect(near(size(body5)[1], size(body3)[1], 2), f"the drag back left the figure "
           f"{size(body5)[1]} high, was {size(body3)[1]}")

    # The position file holds the camera those drags made: pan moved the target by
    # -0.03 * 60 along the screen's right, (1, 0, 0), and 0.03 * 30 along its up,
    # (0, 0.980, -0.199) at the starting elevation of 0.2; orbit took one radian off the
    # azimuth; dolly added 0.08 * 100, and the wheel and the drag back nothing in all.
    camera, _, _ = session.save_position(os.path.join(session.work, "camera.pos"))
    up = (0.0, math.cos(0.2), -math.sin(0.2))
    expected = [0.2, math.pi - 1, -42.0, 0.0, -1.8, 0.9 * up[1], 0.9 * up[2]]
    for name, seen, want in zip(("elevation", "azimuth", "dolly", "spare", "target x",
                                 "target y", "target z"), camera, expected):
        expect(near(seen, want, 2e-3), f"{name} is {seen}, expected {want:.6f}")

    expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")


run_scenario("camera", body)
