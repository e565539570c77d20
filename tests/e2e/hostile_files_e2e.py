"""A folder someone else filled: pictures crafted to crash, freeze or exhaust the toolkit's
readers, named as position files, and a pipe. Once a Save Bitmap File chooser has registered
the image formats, opening each with Open Position File previews it (Enter in the chooser shows
the file before the chooser closes) and then cannot read it: a line on the standard error
stream, the view as it was, the modeler still running. A save into a pipe nobody reads fails at
once with the alert."""

import os
import struct

from e2e_harness import expect, poll, run_scenario

# Each of these ended the program through the toolkit's own readers.
XPM = (b'/* XPM */\nstatic char *x[] = {\n"4 3 2147483647 1",\n"a c #000000",\n"aaaa",\n'
       b'"aaaa",\n"aaaa"\n};\n')
XBM = b"#define x_width 200000\n#define x_height 200000\nstatic char x[]={0};\n"
# 8 bits a pixel, with a colour count that overruns the reader's table of 256.
MANY_COLOURS_BMP = (b"BM" + struct.pack("<IIIIiiHHIIiiII", 2048, 0, 54, 40, 4, 3, 1, 8, 0, 0, 0,
                                        0, 0x7fffffff, 0)).ljust(2048, b"\x01")
HUGE_PNG = (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" +
            struct.pack(">IIBBBBB", 0x7fffffff, 0x7fffffff, 8, 2, 0, 0, 0) + bytes(4) +
            bytes(4) + b"IDAT" + bytes(4) + bytes(4) + b"IEND" + bytes(4))
HUGE_GIF = b"GIF89a\xff\xff\xff\xff" + bytes(24) + b";"
HOSTILE = {"colours.pos": XPM, "bits.pos": XBM, "many-colours.pos": MANY_COLOURS_BMP,
           "huge-png.pos": HUGE_PNG, "huge-gif.pos": HUGE_GIF}

OPEN_ERROR = "Error opening file."


def body(session):
    for name, content in HOSTILE.items():
        with open(os.path.join(session.work, name), "wb") as f:
            f.write(content)
    # Outside the working folder, so that nothing but the modeler opens it.
    pipe = os.path.join(session.root, "pipe.pos")
    os.mkfifo(pipe)
    view = session.wait_steady(session.model)

    session.cancel_chooser("Save Bitmap File", "Save BMP File")
    for path in [os.path.join(session.work, name) for name in sorted(HOSTILE)] + [pipe]:
        session.open_position(path)
        expect(session.alive(), f"the modeler ended opening {os.path.basename(path)}")
        line = f"Error: couldn't read position file {path}\n"
        poll(lambda: line in session.read_stderr(), f"the error line for {path}")
    expect(session.wait_steady(session.model) == view, "opening the files changed the view")

    known = {w.id for w in session.top_windows()}
    session.choose_file("Save Position File", "Save .pos File", pipe, settle=False)
    alert = session.wait_alert(known)
    text, distance = session.alert_text(alert, [OPEN_ERROR, "Error writing file"])
    expect(text == OPEN_ERROR and distance < 0.3,
           f"saving into a pipe nobody reads alerted {text!r} (distance {distance:.2f})")
    session.close_alert(alert)
    expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")


run_scenario("hostile_files", body)
