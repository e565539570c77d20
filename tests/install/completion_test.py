#!/usr/bin/env python3
"""modeler-render's bash completion as a person meets it: installed for one user with the
front page's `cmake --install build --prefix ~/.local`, then an interactive bash on a terminal
with Debian's bash-completion, where names are typed and completed with the Tab key.

Usage: completion_test.py BUILD_DIR
"""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
PROMPT = "READY> "
TIMEOUT = 60

# What is typed (Tab is \t), and the words the line holds once completed, as the shell
# hands them to a command.
CASES = [
    ("modeler-render --pos\t", ["--pose"]),
    # Only position files and folders: walk.png is there too.
    ("modeler-render --pose w\t", ["--pose", "walk.pos"]),
    ("modeler-render --pose my\t", ["--pose", "my pose.pos"]),
    ("modeler-render --pose po\t", ["--pose", "poses/"]),
    ("modeler-render --pose=w\t", ["--pose=walk.pos"]),
    ("modeler-render --png w\t", ["--png", "walk.png"]),
    ("modeler-render --mode w\t", ["--mode", "wireframe"]),
    ("modeler-render --transparent --tu\t", ["--transparent", "--turntable"]),
    # A value to type is not completed from file names.
    ("modeler-render --frames w\t", ["--frames", "w"]),
]


class Terminal:
    """An interactive bash on a pseudo-terminal."""

    def __init__(self, home, folder):
        env = {
            "HOME": home,
            "PATH": os.path.join(home, ".local/bin") + ":/usr/bin:/bin",
            "TERM": "dumb",
            "LANG": "C.UTF-8",
            "INPUTRC": os.path.join(home, ".inputrc"),
            "PS1": PROMPT,
        }
        with open(env["INPUTRC"], "w") as inputrc:
            inputrc.write("set bell-style none\nset completion-query-items 1000\n")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.output = ""
        self.expect(PROMPT)  # bash is up

    def send(self, text):
        os.write(self.fd, text.encode())

    def expect(self, pattern):
        """Reads until pattern (a regular expression) shows; returns everything before it."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            match = re.search(pattern, self.output)
            if match:
                before = self.output[: match.start()]
                self.output = self.output[match.end() :]
                return before
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise AssertionError(f"waited for {pattern!r}; the terminal shows {self.output!r}")
            self.output += os.read(self.fd, 4096).decode(errors="replace").replace("\r", "")

    def typed(self, keys, number):
        """At the prompt, types keys, then a command that prints a mark made from number;
        returns what the terminal showed up to the mark, and waits for the next prompt, as a
        person does before typing on. The mark as typed differs from the mark printed, so
        only the printed one ends the wait."""
        self.send(keys + f"echo $(({number} + 1))@\n")
        shown = self.expect(f"{number + 1}@\n")
        self.expect(PROMPT)
        return shown

    def close(self):
        self.send("exit\n")
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def main():
    # Stopped from outside, as by a test timeout, still remove the scratch home.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    build = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as home:
        subprocess.run([os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                     "install_build.sh"), build, os.path.join(home, ".local")],
                       check=True)
        installed = os.path.join(home, ".local/share/bash-completion/completions/modeler-render")
        help_text = subprocess.run([os.path.join(home, ".local/bin/modeler-render"), "--help"],
                                   check=True, capture_output=True, text=True).stdout
        options = sorted(set(re.findall(r"--[a-z][a-z-]*", help_text)))

        # Sourced on its own, by a shell without bash-completion: no errors, one completion.
        loaded = subprocess.run(["bash", "--norc", "--noprofile", "-c",
                                 'source "$1" && complete -p modeler-render', "_", installed],
                                capture_output=True, text=True)
        if loaded.returncode != 0 or loaded.stderr:
            failures.append(f"sourcing the completion fails: {loaded.stderr.strip()}")
        if loaded.stdout.strip() != "complete -F _modeler_render modeler-render":
            failures.append(f"sourcing registers {loaded.stdout.strip()!r}")

        folder = os.path.join(home, "work")
        os.makedirs(os.path.join(folder, "poses"))
        for name in ["walk.pos", "walk.png", "my pose.pos", "notes.txt"]:
            open(os.path.join(folder, name), "w").close()

        terminal = Terminal(home, folder)
        try:
            # What a user's ~/.bashrc does on Debian; the completion is then loaded from
            # ~/.local the first time modeler-render is completed.
            shown = terminal.typed(f"source {BASH_COMPLETION}; stty cols 200; ", 1000)
            if re.search(r"bash: |rror", shown):
                failures.append(f"loading bash-completion shows: {shown!r}")

            # Every option, listed by two Tabs after "--", and nothing else.
            # Ctrl+U clears the line afterwards.
            listing = terminal.typed("modeler-render --\t\t\x15", 2000)
            listed = sorted(set(re.findall(r"--[a-z][a-z-]*", listing)))
            if listed != options:
                failures.append(f"two Tabs list {listed}, --help lists {options}")

            for number, (typed, words) in enumerate(CASES):
                # Then Ctrl+A, a command in front that shows each word, and Ctrl+E.
                shown = terminal.typed(typed + "\x01printf '<%s>' \x05; echo; ", 3000 + number)
                expected = "".join(f"<{w}>" for w in ["modeler-render"] + words)
                if not re.search("^" + re.escape(expected) + "$", shown, re.M):
                    printed = re.findall("^<.*>$", shown, re.M)
                    failures.append(f"{typed!r} completes to {printed}, not {expected}")
        finally:
            terminal.close()

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print(f"the completion loads and completes {len(options)} options and file names")
    return 0


if __name__ == "__main__":
    sys.exit(main())
