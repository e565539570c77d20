"""Every example in the manual pages (data/*.1) and the user guides (docs/*.md) runs as
written, in a folder of its own that holds what the examples start from: the position files
they name, and the clone's build/, tests/, data/, scripts/ and .cache/, as in a clone's root,
with the built programs first on PATH, as installed. Each document's examples run in turn in
one folder, so a later one finds the files an earlier one made, as a reader who follows the
guide does. An example that fails fails the test.

An example is a code block (a `.EX` ... `.EE` block, an indented or fenced block) whose first
word, after comment lines, is a program found on PATH or in that folder, or shell syntax.
An example that cannot run here is marked by a comment just before its block, with the
reason (docs/dev/testing.md):
    <!-- example: REASON; run with OLD => NEW, OLD => NEW -->   (roff: .\\" example: ...)
runs with each OLD text replaced by NEW, such as `--frames 240 => --frames 4`, and
    <!-- example: REASON; not run -->
is left out, said so in the test's output.
Usage: examples_test.py SOURCE_DIR BUILD_DIR"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SHELL_WORDS = {"for", "while", "if", "cd", "printf", "echo", "export", "ls", "cat", "time"}
TIMEOUT = 600

# What the examples start from: the guide's poses, as File > Save Position File writes them.
POSES = {
    "walk.pos": "0.200000 3.900000 -50.000000 0.000000 0.000000 1.500000 0.000000\n"
                "0 0.000000\n4 -20.000000\n12 10.000000\n",
    "wave.pos": "0.200000 3.600000 -30.000000 0.000000 0.000000 1.000000 0.000000\n"
                "0 0.000000\n1 1.000000\n2 15.000000\n3 -10.000000\n7 -80.000000\n"
                "8 -30.000000\n9 70.000000\n",
    "bow.pos": "0.100000 3.000000 -25.000000 0.000000 0.000000 0.500000 0.000000\n"
               "0 0.000000\n1 1.000000\n3 40.000000\n4 30.000000\n5 30.000000\n",
    "jump.pos": "0.600000 2.400000 -35.000000 0.000000 0.000000 1.000000 0.000000\n"
                "0 0.000000\n1 1.000000\n4 -60.000000\n6 -60.000000\n10 -50.000000\n"
                "12 -50.000000\n",
}
POSES["a.pos"] = POSES["wave.pos"]
POSES["b.pos"] = POSES["bow.pos"]
POSES["k0.pos"] = POSES["wave.pos"]
POSES["k1.pos"] = POSES["jump.pos"]
POSES["poses/one.pos"] = POSES["walk.pos"]
POSES["poses/two.pos"] = POSES["jump.pos"]

MARK = re.compile(r"example:\s*(?P<reason>[^;]*?)\s*;\s*(?:(?P<skip>not run)|run with\s+(?P<cuts>.*?))\s*$")


def unroff(line):
    for escape, text in (("\\-", "-"), ("\\(aq", "'"), ("\\(dq", '"'), ("\\&", ""),
                         ("\\~", " "), ("\\e", "\\")):
        line = line.replace(escape, text)
    return line


def roff_blocks(path):
    """(line number, mark or None, text) of each .EX block."""
    lines = open(path, encoding="utf-8").read().split("\n")
    blocks = []
    for i, line in enumerate(lines):
        if line.strip() != ".EX":
            continue
        end = lines.index(".EE", i)
        mark = None
        for back in range(i - 1, max(i - 4, -1), -1):
            found = re.match(r'^\.\\"\s*(example:.*)$', lines[back])
            if found:
                mark = found.group(1)
                break
        blocks.append((i + 1, mark, "\n".join(unroff(l) for l in lines[i + 1:end])))
    return blocks


def markdown_blocks(path):
    """(line number, mark or None, text) of each indented or fenced code block."""
    lines = open(path, encoding="utf-8").read().split("\n")
    blocks = []
    mark = None
    i = 0
    while i < len(lines):
        line = lines[i]
        found = re.match(r"^\s*<!--\s*(example:.*?)\s*-->\s*$", line)
        if found:
            mark = found.group(1)
            i += 1
            continue
        fence = re.match(r"^(\s*)```(\w*)", line)
        # A block fenced as another language's (Python, YAML) is not a shell command: the
        # Python page's examples run in the Python tests.
        foreign = fence and fence.group(2) not in ("", "sh", "bash", "shell")
        indented = (re.match(r"^ {4,}\S", line) and (i == 0 or not lines[i - 1].strip()))
        if fence or indented:
            start = i
            if fence:
                i += 1
                body = []
                while i < len(lines) and not lines[i].strip().startswith("```"):
                    body.append(lines[i])
                    i += 1
                i += 1
            else:
                body = []
                while i < len(lines) and re.match(r"^ {4,}\S", lines[i]):
                    body.append(lines[i])
                    i += 1
            depth = min(len(l) - len(l.lstrip()) for l in body if l.strip()) if body else 0
            if not foreign:
                blocks.append((start + 1, mark, "\n".join(l[depth:] for l in body)))
            mark = None
            continue
        if line.strip():
            mark = None
        i += 1
    return blocks


def is_command(text, folder, path_list):
    for line in text.split("\n"):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        word = words[0]
        # A shell function's definition, `name() {`, as against a call in prose or Python.
        defines = re.match(r"^[A-Za-z_][A-Za-z_0-9]*\(\)$", word) and words[1:2] == ["{"]
        if word in SHELL_WORDS or defines:
            return True
        if "/" in word:
            return os.access(os.path.join(folder, word), os.X_OK)
        return shutil.which(word, path=path_list) is not None
    return False


def prepare(folder, source, build):
    for name, text in POSES.items():
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    os.symlink(build, os.path.join(folder, "build"))
    for name in ("tests", "data", "scripts", ".cache"):
        os.symlink(os.path.join(source, name), os.path.join(folder, name))
    os.mkdir(os.path.join(folder, "home"))


def main():
    source, build = (os.path.abspath(a) for a in sys.argv[1:3])
    documents = sorted(os.path.join(source, "data", n) for n in os.listdir(os.path.join(source, "data"))
                       if n.endswith(".1"))
    documents += sorted(os.path.join(source, "docs", n) for n in os.listdir(os.path.join(source, "docs"))
                        if n.endswith(".md"))
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["PATH"] = os.path.join(build, "src") + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    failures = []
    for document in documents:
        shown = os.path.relpath(document, source)
        blocks = roff_blocks(document) if document.endswith(".1") else markdown_blocks(document)
        with tempfile.TemporaryDirectory(prefix="examples-") as folder:
            prepare(folder, source, build)
            env["HOME"] = os.path.join(folder, "home")
            for line, mark, text in blocks:
                where = f"{shown}:{line}"
                marked = MARK.match(mark) if mark else None
                if mark and not marked:
                    failures.append(f"{where}: a mark that says neither how to run nor why not: {mark}")
                    continue
                if marked and marked.group("skip"):
                    print(f"{where}: not run: {marked.group('reason')}")
                    continue
                if not is_command(text, folder, env["PATH"]):
                    continue
                if marked:
                    for cut in marked.group("cuts").split(","):
                        old, _, new = (part.strip() for part in cut.partition("=>"))
                        if old not in text:
                            failures.append(f"{where}: the mark cuts {old!r}, which the example does not hold")
                        text = text.replace(old, new)
                    print(f"{where}: run cut down ({marked.group('reason')})")
                try:
                    result = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", text], cwd=folder,
                                            env=env, capture_output=True, timeout=TIMEOUT,
                                            stdin=subprocess.DEVNULL)
                except subprocess.TimeoutExpired:
                    failures.append(f"{where}: still running after {TIMEOUT} s:\n{text}")
                    continue
                if result.returncode != 0:
                    err = result.stderr.decode(errors="replace").strip()[-2000:]
                    failures.append(f"{where}: exit status {result.returncode}:\n{text}\n{err}")
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
