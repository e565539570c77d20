#!/usr/bin/env python3
"""The user guides stay scannable: in docs/*.md no sentence runs over 70 words and no
paragraph over 180. Code blocks, tables and headings are not prose and are left out; each item
of a list counts as a paragraph of its own.

    guide_prose.py DOCS_FOLDER            # checks, naming each sentence or paragraph too long
    guide_prose.py --figures FILE...      # the mean and longest sentence, in words
"""
import re
import sys

SENTENCE_WORDS = 70
PARAGRAPH_WORDS = 180

# A sentence ends at a full stop, a question or an exclamation mark followed by a space and
# what starts a sentence: a capital, a number, a quote, a backtick or a bracket.
SENTENCE_END = re.compile(r"(?<=[.!?])[\"')]?\s+(?=[A-Z0-9`\"'(\[])")


def paragraphs(text):
    """The prose paragraphs of a Markdown text, each with the number of its first line."""
    found, lines, start, fenced = [], [], 0, False

    def end():
        if lines:
            found.append((start, " ".join(lines)))
        lines.clear()

    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("```"):
            fenced = not fenced
            end()
            continue
        stripped = line.strip()
        if (fenced or not stripped or line.startswith("    ") or stripped.startswith("|")
                or stripped.startswith("#") or stripped.startswith("<")):
            end()
            continue
        if re.match(r"\s*([-*]|\d+\.)\s", line):
            end()
            stripped = re.sub(r"^([-*]|\d+\.)\s+", "", stripped)
        if not lines:
            start = number
        lines.append(stripped)
    end()
    return found


def sentences(paragraph):
    return [s for s in SENTENCE_END.split(paragraph) if s.strip()]


def words(text):
    return len(text.split())


def check(paths):
    problems = []
    for path in paths:
        with open(path, encoding="utf-8") as guide:
            for line, paragraph in paragraphs(guide.read()):
                if words(paragraph) > PARAGRAPH_WORDS:
                    problems.append(f"{path}:{line}: a paragraph of {words(paragraph)} words "
                                    f"(at most {PARAGRAPH_WORDS}): {paragraph[:60]}...")
                for sentence in sentences(paragraph):
                    if words(sentence) > SENTENCE_WORDS:
                        problems.append(f"{path}:{line}: a sentence of {words(sentence)} words "
                                        f"(at most {SENTENCE_WORDS}): {sentence[:60]}...")
    return problems


def figures(paths):
    counts = []
    for path in paths:
        with open(path, encoding="utf-8") as guide:
            for _, paragraph in paragraphs(guide.read()):
                counts += [words(s) for s in sentences(paragraph)]
    over = sum(1 for c in counts if c > 40)
    print(f"{len(counts)} sentences, mean {sum(counts) / len(counts):.1f} words, longest "
          f"{max(counts)}, over 40 words: {over}")


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--figures":
        figures(sys.argv[2:])
        return 0
    import glob
    import os
    problems = check(sorted(glob.glob(os.path.join(sys.argv[1], "*.md"))))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
