"""docs/python.md says what the module does: its reference is the docstrings', and its
examples run, one after another as a reader would paste them."""
import os
import re
import subprocess
import sys

from conftest import POSED, write_text

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGE = os.path.join(ROOT, "docs", "python.md")


def test_the_reference_is_the_docstrings():
    done = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "python-reference"),
                           "--check"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr


def test_the_examples_run(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    write_text(str(tmp_path), "walk.pos", POSED)
    os.mkdir("data")
    with open(PAGE, encoding="utf-8") as file:
        blocks = re.findall(r"```python\n(.*?)```", file.read(), re.S)
    assert len(blocks) >= 4
    names = {}
    for block in blocks:
        exec(compile(block, PAGE, "exec"), names)
    assert os.path.getsize("sheet.ppm") == len(b"P6 800 600 255\n") + 800 * 600 * 3
    assert len([n for n in os.listdir("data") if n.endswith(".png")]) == 1000
    assert os.path.getsize("data/joints.json") > 0 and os.path.getsize("walk.glb") > 0
