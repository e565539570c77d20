"""Saving where no file can be written: the user gets an alert, the modeler goes on, and what
was at the path before is still there. The scenario runs as root, which permission bits do not
stop, so the failures come from a folder that does not exist, from a file size limit that
makes a large write fail as a full disk would (the modeler runs as under `ulimit -f`, SIGXFSZ
at its default action), and from a pipe whose reader leaves (SIGPIPE at its default action).
(A path that is a folder cannot be given: the chooser opens the folder instead of returning
it.)"""

import os
import select
import subprocess
import threading

from e2e_harness import expect, run_scenario

OPEN_ERROR = "Error opening file."
# Writes past this fail; a position file or a ray scene fits, an 800x600 bitmap does not.
FILE_SIZE_LIMIT = 64 * 1024
BROKEN_PIPE = "Error writing file: Broken pipe."
ALERTS = [OPEN_ERROR, "Error writing file: File too large.", BROKEN_PIPE]


def snapshot(folder):
    """Every file below folder with its bytes."""
    files = {}
    for root, dirs, names in os.walk(folder):
        for name in dirs + names:
            path = os.path.join(root, name)
            files[os.path.relpath(path, folder)] = (
                None if os.path.isdir(path) else open(path, "rb").read())
    return files


def save_expecting_alert(session, command, title, path):
    """Runs a save command for path and returns the text of the alert it shows."""
    known = {w.id for w in session.top_windows()}
    session.choose_file(command, title, path, settle=False)
    alert = session.wait_alert(known)
    text, distance = session.alert_text(alert, ALERTS)
    session.close_alert(alert)
    return text, distance


def body(session):
    work = session.work
    # An earlier picture at the bitmap's path: a valid one, since the chooser previews it.
    subprocess.run(["/usr/bin/convert", "-size", "4x3", "xc:red",
                    "BMP3:" + os.path.join(work, "view.bmp")], check=True)
    before = snapshot(work)
    view = session.wait_steady(session.model)

    cases = [
        ("Save Position File", "Save .pos File", "missing/pose.pos", OPEN_ERROR),
        ("Save Raytracer File", "Save RAY File", "missing/scene.ray", OPEN_ERROR),
        ("Save Bitmap File", "Save BMP File", "missing/view.bmp", OPEN_ERROR),
        # The bitmap cannot be written whole: the alert says so, whatever its words, and
        # the earlier file keeps its bytes.
        ("Save Bitmap File", "Save BMP File", "view.bmp", None),
    ]
    for command, title, name, message in cases:
        text, distance = save_expecting_alert(session, command, title,
                                              os.path.join(work, name))
        if message:
            expect(text == message and distance < 0.3,
                   f"{command} to {name} alerted {text!r} (distance {distance:.2f}), "
                   f"expected {message!r}")
        after = snapshot(work)
        expect(after == before, f"{command} to {name} changed the folder: "
               f"{sorted(set(after.items()) ^ set(before.items()))}")
        expect(session.alive(), f"the modeler ended after {command} to {name}")

    # A pipe whose reader takes 100 bytes of the bitmap and leaves.
    pipe = os.path.join(session.root, "view.bmp")
    os.mkfifo(pipe)
    reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)

    def take_100_bytes_and_leave():
        taken = b""
        while len(taken) < 100 and select.select([reader], [], [], 20)[0]:
            more = os.read(reader, 100 - len(taken))
            if not more:
                break
            taken += more
        os.close(reader)

    leaving = threading.Thread(target=take_100_bytes_and_leave)
    leaving.start()
    text, distance = save_expecting_alert(session, "Save Bitmap File", "Save BMP File", pipe)
    leaving.join()
    # The alert goes on past its first line, so only the best match of the candidates counts.
    expect(text == BROKEN_PIPE,
           f"a bitmap into a pipe whose reader left alerted {text!r} (distance {distance:.2f})")
    expect(session.alive(), "the modeler ended when the pipe's reader left")

    # The same commands still work where writing is possible.
    _, controls, _ = session.save_position(os.path.join(work, "pose.pos"))
    expect(len(controls) == 14, "a position file saved after the failures is incomplete")
    expect(session.wait_steady(session.model) == view, "the failures changed the view")
    expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")


run_scenario("save_failures", body, file_size_limit=FILE_SIZE_LIMIT)
