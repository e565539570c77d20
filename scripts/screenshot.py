"""Makes docs/screenshot.png, the front page's picture: both windows of the real modeler, with a
few sliders shown and the figure posed and turned, on a private virtual display."""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from e2e_harness import CONTROL_PLACE, MODEL_PLACE, Session, expect  # noqa: E402

ANIMATION, NECK_TWIST, LEFT_UPPER_ARM_X = 0, 2, 4


def pose(session):
    session.click_line(ANIMATION)
    session.click_line(NECK_TWIST, modifiers=("ctrl",))
    session.click_line(LEFT_UPPER_ARM_X, modifiers=("ctrl",))
    session.wait_steady(session.control)
    session.drag_slider(0, 0.02, 0.3)  # Animation: a step into the cycle
    session.drag_slider(2, 0.5, 0.25)  # Left Upper Arm X-Rot
    session.drag_in(session.model, (400, 300), (430, 320), button=1)
    session.wait_steady(session.model)
    session.wait_steady(session.control)


def capture(session, path):
    """Both windows and the strip between them, as one picture of few colours."""
    left, top = CONTROL_PLACE
    width = MODEL_PLACE[0] + session.model.width - left
    height = session.model.height
    session.x("import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}", "+repage",
              "-colors", "256", "png8:" + path)
    expect(os.path.getsize(path) > 0, f"{path} is empty")


def main():
    modeler = os.path.join(ROOT, "build", "src", "modeler")
    output = os.path.join(ROOT, "docs", "screenshot.png")
    session = Session("screenshot", modeler, os.path.join(ROOT, "build"))
    failed = True
    try:
        session.start()
        pose(session)
        capture(session, output)
        expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")
        failed = False
    finally:
        session.finish(failed)
    print(f"wrote {output} ({os.path.getsize(output)} bytes)")


if __name__ == "__main__":
    main()
