"""A name typed into a folder that does not exist: the File command fails as it should (an
alert for a save, a line on the standard error stream for Open Position File), and every
chooser after it, for the same file type or another, opens in the nearest folder above that
exists, all selected, so that a name a person types next lands there. The same after a
chooser was cancelled inside a folder that does not exist."""

import os

from e2e_harness import FILE_COMMANDS, ScenarioFailure, expect, poll, run_scenario

PERSON_KEY_DELAY_MS = 110
OPEN_ERROR = "Error opening file."


def fail_into_missing_folder(session, kind, typed):
    """Types typed over the folder the chooser opens with, and Enter; the save alerts."""
    known = {w.id for w in session.top_windows()}
    chooser = session.open_chooser(*FILE_COMMANDS[kind])
    session.type_text(typed, delay_ms=PERSON_KEY_DELAY_MS)
    session.key("Return")
    poll(lambda: session.refresh(chooser) is None, "the chooser to close")
    if kind == "open":
        return
    alert = session.wait_alert(known)
    text, distance = session.alert_text(alert, [OPEN_ERROR])
    expect(text == OPEN_ERROR and distance < 0.3,
           f"saving {typed} alerted {text!r} (distance {distance:.2f})")
    session.close_alert(alert)


def cancel_in_missing_folder(session, kind, typed):
    chooser = session.open_chooser(*FILE_COMMANDS[kind])
    session.type_text(typed, delay_ms=PERSON_KEY_DELAY_MS)
    session.move(*session.chooser_button(chooser, "Cancel"))
    session.click()
    session.wait_gone(chooser)


def name_lands_in_work(session, kind, name):
    """Types name as the chooser opens and Enter: the file is saved, or read, in the
    working folder, with no alert."""
    known = {w.id for w in session.top_windows()}
    chooser = session.open_chooser(*FILE_COMMANDS[kind])
    session.type_text(name, delay_ms=PERSON_KEY_DELAY_MS)
    session.key("Return")
    session.wait_gone(chooser)
    if kind == "open":
        return
    path = os.path.join(session.work, name)
    try:
        poll(lambda: os.path.exists(path), f"{name} to be written")
    except ScenarioFailure:
        alerts = [w for w in session.top_windows() if w.id not in known and not w.name]
        raise ScenarioFailure(f"typing {name!r} wrote no {path}"
                              f"{' but alerted' if alerts else ''}")


def body(session):
    work = session.work
    # Each failed name points into a folder below the working one that is not there; the
    # chooser after it must open in the working folder, whatever its type.
    fail_into_missing_folder(session, "bmp", "nosuch/x.bmp")
    name_lands_in_work(session, "bmp", "view.bmp")
    fail_into_missing_folder(session, "ray", "nosuch/deeper/x.ray")
    name_lands_in_work(session, "save", "pose.pos")
    cancel_in_missing_folder(session, "ray", "nosuch/")
    name_lands_in_work(session, "ray", "scene.ray")
    fail_into_missing_folder(session, "open", "nosuch/x.pos")
    name_lands_in_work(session, "open", "pose.pos")

    expect(sorted(os.listdir(work)) == ["pose.pos", "scene.ray", "view.bmp"],
           f"the working folder holds {sorted(os.listdir(work))}")
    errors = session.read_stderr()
    expect("couldn't read position file " + os.path.join(work, "nosuch", "x.pos") in errors,
           f"the standard error stream holds {errors!r}")
    expect("pose.pos" not in errors, f"opening pose.pos failed: {errors!r}")
    expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")


run_scenario("missing_folder", body)
