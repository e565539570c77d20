"""The modeler started by a shell with its standard error closed (`modeler 2>&-`): the message
each ray scene save prints must not go into the X connection or into a file, so the save
completes and the program goes on answering. A save to /dev/stdout then goes into the file the
standard output is open on, after what is there, without replacing that file."""

import os

from e2e_harness import expect, poll, run_scenario


def body(session):
    work = session.work
    scene = os.path.join(work, "scene.ray")
    session.choose_file("Save Raytracer File", "Save RAY File", scene)
    poll(lambda: os.path.exists(scene), "scene.ray to be written")
    with open(scene) as f:
        text = f.read()
    expect(text.startswith("KRV-raytracer 1.0\n\n"), f"the scene starts {text[:40]!r}")
    expect(text.count("transform(") == 31, f"the scene holds {text.count('transform(')} entries")
    expect("buggy" not in text, "the save's message went into the scene")
    expect(sorted(os.listdir(work)) == ["scene.ray"], f"the folder holds {os.listdir(work)}")

    # Standard output is a file the harness opened: what it holds stays, the save follows it.
    output = os.path.join(session.root, "modeler.out")
    session.stdout.write(b"earlier line\n")
    session.stdout.flush()
    session.choose_file("Save Position File", "Save .pos File", "/dev/stdout")
    saved = session.save_position(os.path.join(work, "pose.pos"))[2]
    with open(output) as f:
        expect(f.read() == "earlier line\n" + saved, "the standard output's file holds "
               f"{open(output).read()[:60]!r}")
    expect(os.stat(output).st_ino == os.fstat(session.stdout.fileno()).st_ino,
           "the standard output's file was replaced")

    expect(session.exit_by_menu() == 0, f"exit code {session.exit_code}")


run_scenario("closed_streams", body, closed_streams=(2,))
