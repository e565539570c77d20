"""Ending: a window manager's close request and the Escape key are ignored by both windows;
File > Exit ends the program with exit code 0.

Each ignored request is followed by a menu opening and closing: the X server and the toolkit
handle events in order, so once the menu has opened the request before it has been handled.
The same close request and Escape do close the file chooser, which shows that they arrive."""

from e2e_harness import FILE_COMMANDS, expect, run_scenario


def handled_since(session):
    """Returns once everything sent before has been handled: a menu opens and closes."""
    session.close_menu(session.open_menu("View"))


def expect_both_open(session, what):
    try:
        handled_since(session)
    finally:
        # Whether or not the menu could open, say first what became of the windows.
        expect(session.alive(), f"the modeler ended after {what}")
        for window in (session.control, session.model):
            expect(session.refresh(window) is not None, f"{window.name!r} closed after {what}")


def check_requests_arrive(session):
    session.pick("File", "Save Position File")
    chooser = session.wait_window("Save .pos File")
    session.close_request(chooser)
    session.wait_gone(chooser)

    chooser = session.open_chooser(*FILE_COMMANDS["save"])
    session.key("Escape")
    session.wait_gone(chooser)


def body(session):
    check_requests_arrive(session)
    for window in (session.control, session.model):
        session.close_request(window)
        expect_both_open(session, f"a close request to {window.name!r}")

        # Keyboard focus follows the pointer when there is no window manager.
        session.move_in(window, window.width - 30, window.height - 30)
        session.key("Escape")
        expect_both_open(session, f"Escape in {window.name!r}")

    expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")
    expect(not session.top_windows(), f"windows left after exit: {session.top_windows()}")


run_scenario("ending", body)
