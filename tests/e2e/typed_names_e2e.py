"""Typed file names: in every File command's chooser a person types a name at a person's pace,
as the chooser opens (the folder shown all selected), after clicking in the Filename field,
after changing the file type, or types a whole path, and closes the chooser with Enter, its OK
button, a double-click on a file or its Cancel button; the file lands where they meant, with
the content the command writes, and nowhere else.

The toolkit keeps one chooser for the whole run and opens it again in the last folder used,
so the cases that start from the working folder run in a freshly started modeler."""

import os

from e2e_harness import (CONTROL_NAMES, FILE_COMMANDS, ScenarioFailure, expect, poll,
                         run_scenario)
from picture import is_ink, read_text

PERSON_KEY_DELAY_MS = 110

START_POSITION = "0.200000 3.141593 -50.000000 0.000000 0.000000 0.000000 0.000000\n" + "".join(
    f"{i} {1.0 if i == 1 else 0.0:f}\n" for i in range(len(CONTROL_NAMES)))
# A position file from an earlier session: the camera nearer and higher, the neck turned.
MOVED_POSITION = "0.300000 3.000000 -30.000000 0.000000 0.000000 0.000000 0.000000\n" + "".join(
    f"{i} {({1: 1.0, 2: 45.0}).get(i, 0.0):f}\n" for i in range(len(CONTROL_NAMES)))
RAY_HEADER = ("KRV-raytracer 1.0\n\n"
              "camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n")


def files_below(folder):
    found = set()
    for root, _, names in os.walk(folder):
        found.update(os.path.relpath(os.path.join(root, name), folder) for name in names)
    return found


def click_in_field(session, chooser):
    session.move(*session.chooser_field_end(chooser))
    session.click()


def show_all_files(session, chooser):
    """Changes the chooser's Show choice to "All Files (*)" with the mouse: the choice at the
    top left, then the second line of the list it opens."""
    before = {w.id for w in session.top_windows()}
    list_box = (10, 46, 310, 220)
    shown = session.shot(chooser).crop(list_box)
    session.move_in(chooser, 170, 21)
    session.click()
    popup = poll(lambda: next((w for w in session.top_windows() if w.id not in before), None),
                 "the file types to open")
    session.move(popup.x + popup.width // 2, popup.y + popup.height // 2)
    session.click()
    poll(lambda: session.refresh(popup) is None, "the file types to close")
    # Files of other types now show in the list.
    poll(lambda: session.shot(chooser).crop(list_box) != shown, "the list to show all files")


def type_and_confirm(session, chooser, text, close="enter"):
    """Types text, then closes the chooser with Enter ("enter") or by clicking its OK or its
    Cancel button ("ok", "cancel"), as a person moves the mouse there."""
    session.type_text(text, delay_ms=PERSON_KEY_DELAY_MS)
    if close == "enter":
        session.key("Return")
    else:
        session.move(*session.chooser_button(chooser, {"ok": "OK", "cancel": "Cancel"}[close]))
        session.click()
    session.wait_gone(chooser)


def double_click_file(session, chooser, name, shown):
    """Double-clicks the line of the chooser's file list that reads name; shown holds every
    name the list may show."""
    # Inside the list's frame.
    list_box = (14, 50, 300, 212)
    picture = session.wait_steady(chooser).crop(list_box)
    inked = [y for y in range(picture.height)
             if any(is_ink(*picture.pixel(x, y)) for x in range(0, picture.width))]
    # The lines of text: runs of inked rows.
    lines = []
    for y in inked:
        if lines and y == lines[-1][1] + 1:
            lines[-1][1] = y
        else:
            lines.append([y, y])
    for top, bottom in lines:
        line = picture.crop((0, top, picture.width, bottom - top + 1))
        if read_text(line, ["../"] + shown, 14)[0] == name:
            session.move_in(chooser, list_box[0] + 20, list_box[1] + (top + bottom) // 2)
            session.double_click()
            session.wait_gone(chooser)
            return
    raise ScenarioFailure(f"the chooser's list shows no line {name!r}")


def check_saved(session, kind, name, before, position=START_POSITION):
    """The one new file below the folder is name, holding what the command writes (for a
    position file, position)."""
    path = os.path.join(session.work, name)
    try:
        poll(lambda: os.path.exists(path), f"{name} to be written")
    except ScenarioFailure:
        new = sorted(files_below(session.work) - before)
        raise ScenarioFailure(f"typing {name!r} wrote no such file but {new}")
    new = files_below(session.work) - before
    expect(new == {name}, f"typing {name!r} wrote {sorted(new)}")
    with open(path, "rb") as f:
        data = f.read()
    if kind == "ray":
        text = data.decode()
        expect(text.startswith(RAY_HEADER) and text.count("transform(") == 31,
               f"{name} is not a whole scene: {text[:200]!r}")
    elif kind == "bmp":
        expect(data[:2] == b"BM" and len(data) == 54 + 800 * 600 * 3,
               f"{name} is not the view's bitmap: {len(data)} bytes")
    else:
        expect(data.decode() == position, f"{name} reads\n{data.decode()}")


def save(session, kind, typed, how, lands=None, close="enter", position=START_POSITION):
    """Saves with the chooser of `kind`, typing `typed` after `how`: "opens" (straight away),
    "click" (a click in the field first) or "type" (another file type shown, then a click
    in the field), then closing it as `close` says (see type_and_confirm). The file must land
    at `lands` below the folder, by default the typed name itself; a cancelled chooser must
    write nothing."""
    before = files_below(session.work)
    chooser = session.open_chooser(*FILE_COMMANDS[kind])
    if how == "type":
        show_all_files(session, chooser)
    if how in ("click", "type"):
        click_in_field(session, chooser)
    type_and_confirm(session, chooser, typed, close)
    if close == "cancel":
        new = files_below(session.work) - before
        expect(not new, f"a cancelled chooser wrote {sorted(new)}")
    else:
        check_saved(session, kind, lands or typed, before, position)


def open_position(session, name, how):
    """Opens a position file by typing its name; the camera and controls it holds are then
    what a save writes."""
    chooser = session.open_chooser(*FILE_COMMANDS["open"])
    if how == "click":
        click_in_field(session, chooser)
    type_and_confirm(session, chooser, name)
    _, _, text = session.save_position(os.path.join(session.work, "check.pos"))
    expect(text == MOVED_POSITION, f"after opening {name} the position reads\n{text}")
    os.remove(os.path.join(session.work, "check.pos"))


def body(session):
    work = session.work
    os.mkdir(os.path.join(work, "poses"))
    with open(os.path.join(work, "moved.pos"), "w") as f:
        f.write(MOVED_POSITION)

    # Each modeler's first chooser opens in the working folder, all selected; the next opens
    # again in the folder of the last.
    save(session, "save", "pose1.pos", "opens")
    save(session, "ray", "scene1.ray", "click")
    session.restart()
    save(session, "ray", "scene2.ray", "opens")
    save(session, "bmp", "view2.bmp", "type")
    session.restart()
    save(session, "bmp", "view3.bmp", "opens")
    open_position(session, "moved.pos", "click")
    session.restart()
    open_position(session, "moved.pos", "opens")
    session.restart()
    # A whole path typed over the selected folder, into another folder. The next chooser opens
    # in that folder, and when it is for the same type again, with the last name selected.
    save(session, "save", os.path.join(work, "poses", "pose5.pos"), "opens", "poses/pose5.pos")
    save(session, "ray", "scene6.ray", "click", "poses/scene6.ray")
    save(session, "ray", "scene7.ray", "opens", "poses/scene7.ray")

    # Three key poses for modeler-render, made as a new user does, closing the choosers with
    # the mouse: a pose from an earlier session opened by a double-click, saved under two
    # names with OK, then a name typed and cancelled, and a third one typed. Each chooser
    # opens on the last name, all selected, so that the typed name replaces it. The cancelled
    # name is one no save makes, so that a Cancel that wrote late is still seen at the end.
    with open(os.path.join(work, "poses", "moved.pos"), "w") as f:
        f.write(MOVED_POSITION)
    chooser = session.open_chooser(*FILE_COMMANDS["open"])
    double_click_file(session, chooser, "moved.pos", ["moved.pos", "pose5.pos"])
    for name in ("wave.pos", "bow.pos"):
        save(session, "save", name, "opens", "poses/" + name, "ok", MOVED_POSITION)
    save(session, "save", "cancelled.pos", "opens", close="cancel")
    save(session, "save", "jump.pos", "opens", "poses/jump.pos", position=MOVED_POSITION)
    expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")
    late = [name for name in files_below(work) if os.path.basename(name) == "cancelled.pos"]
    expect(not late, f"a cancelled chooser wrote {late}")


run_scenario("typed_names", body)
