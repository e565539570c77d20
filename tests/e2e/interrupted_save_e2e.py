"""The modeler ended by a signal in the middle of Save Bitmap File, as by Ctrl+C in its terminal,
`kill`, the terminal closing or a batch scheduler's warning before it kills: the half-written
temporary file goes with it, the earlier picture at the path keeps its bytes, and the process
ends by that signal. Each signal is sent the moment the save's first bytes reach its temporary
file, seen through inotify."""

import ctypes
import os
import select
import signal
import struct
import subprocess
import threading

from e2e_harness import expect, run_scenario

IN_MODIFY = 0x00000002
EVENT_HEADER = struct.Struct("iIII")  # struct inotify_event: wd, mask, cookie, len


class SignalAtFirstWrite:
    """Watches folder from construction on and sends signal to pid once something is written
    into a temporary file there (a hidden name); fired tells whether it was sent."""

    def __init__(self, folder, pid, signum):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_CLOEXEC)
        expect(self.fd >= 0, "inotify is not available")
        expect(self.libc.inotify_add_watch(self.fd, folder.encode(), IN_MODIFY) >= 0,
               "cannot watch the folder")
        self.pid, self.signum, self.fired = pid, signum, False
        self.thread = threading.Thread(target=self.watch)
        self.thread.start()

    def watch(self):
        while not self.fired and select.select([self.fd], [], [], 20)[0]:
            events = os.read(self.fd, 4096)
            at = 0
            while at < len(events) and not self.fired:
                _, mask, _, length = EVENT_HEADER.unpack_from(events, at)
                name = events[at + EVENT_HEADER.size:at + EVENT_HEADER.size + length]
                at += EVENT_HEADER.size + length
                if mask & IN_MODIFY and name.startswith(b"."):
                    os.kill(self.pid, self.signum)
                    self.fired = True

    def join(self):
        self.thread.join()
        os.close(self.fd)


def snapshot(folder):
    return {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)}


def body(session):
    work = session.work
    path = os.path.join(work, "view.bmp")
    # An earlier picture at the path: a valid one, since the chooser previews it.
    subprocess.run(["/usr/bin/convert", "-size", "4x3", "xc:red", "BMP3:" + path], check=True)
    before = snapshot(work)

    # Ctrl+C, `kill`, the terminal closing, and a batch scheduler's warnings before it kills
    # (SIGXCPU from `ulimit -t`); the unit tests go through the other signals that end a program.
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1, signal.SIGXCPU):
        name = signal.Signals(signum).name
        # On a busy machine the signal may come only once the save is done; that run shows
        # nothing, so the picture goes back and the save is tried again.
        for attempt in range(3):
            if not session.alive():
                session.launch()
            watcher = SignalAtFirstWrite(work, session.modeler.pid, signum)
            session.choose_file("Save Bitmap File", "Save BMP File", path, settle=False)
            code = session.wait_for_exit()
            watcher.join()
            expect(watcher.fired, f"no write into a temporary file was seen before {name}")
            expect(code == -signum, f"the modeler ended with {code} on {name}")
            after = snapshot(work)
            if after == before:
                break
            finished = after.get("view.bmp", b"")
            expect(sorted(after) == ["view.bmp"] and len(finished) == 1440054
                   and finished.startswith(b"BM"), f"{name} left the folder holding "
                   f"{sorted((n, len(b)) for n, b in after.items())}")
            with open(path, "wb") as f:
                f.write(before["view.bmp"])
        else:
            expect(False, f"{name} came after the save had finished, three times")


run_scenario("interrupted_save", body)
