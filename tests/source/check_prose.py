#!/usr/bin/env python3
"""One claim a sentence: the prose of README.md, FILES.md, HACKING.md and docs/*.md keeps
its sentences short, at most 25 words on average in each file and none past 45.

Sentences are counted the plain way. A sentence ends at ".", "!", "?" or ":" before a
capital letter (a quote, a bracket or a star may stand between), and at the end of a
paragraph; a list item starts a sentence of its own. Inline code is one word, a link
counts by its text, a picture not at all. Code blocks (fenced, or indented four spaces
after a blank line), tables and headings are left out. A word is a run of non-blanks
holding a letter or a digit.

Usage: check_prose.py [--report] CHECKOUT [FILE...]
Without FILE it checks the files above. --report prints each file's figures even when
they pass. Exits 1 when a file breaks a limit.
"""

import glob
import os
import re
import sys

AVERAGE_LIMIT = 25
LONGEST_LIMIT = 45

LIST_ITEM = re.compile(r"^\s*(?:[-*+]|\d+[.)])\s+")
INLINE_CODE = re.compile(r"(`+)(.+?)\1")
PICTURE = re.compile(r"!\[[^\]]*\]\([^)]*\)")
LINK = re.compile(r"\[([^\]]*)\]\([^)]*\)")
SENTENCE_END = re.compile(r"(?<=[.!?:])[\"')\]*]*\s+(?=[\"'(\[*]*[A-Z])")
WORD = re.compile(r"[A-Za-z0-9]")


def Units(lines):
    """The prose of a Markdown file as units (a paragraph or a list item), each a
    (first line number, text) pair."""
    units = []
    current = None
    fenced = False
    in_code = False
    previous_blank = True
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if stripped.startswith("```"):
            fenced = not fenced
            current = None
            previous_blank = False
            continue
        if fenced:
            continue
        if not stripped:
            current = None
            in_code = False
            previous_blank = True
            continue
        indent = len(line) - len(line.lstrip(" "))
        if indent >= 4 and (previous_blank or in_code):
            in_code = True
            current = None
            previous_blank = False
            continue
        previous_blank = False
        in_code = False
        if stripped.startswith("#") or stripped.startswith("|"):
            current = None
            continue
        if LIST_ITEM.match(line):
            current = [number, LIST_ITEM.sub("", line, count=1).strip()]
            units.append(current)
        elif current is None:
            current = [number, stripped]
            units.append(current)
        else:
            current[1] += " " + stripped
    return units


def Sentences(text):
    """The sentences of one unit, inline code counted as one word."""
    text = INLINE_CODE.sub("CODE", text)
    text = PICTURE.sub("", text)
    text = LINK.sub(r"\1", text)
    return [part for part in SENTENCE_END.split(text) if WordCount(part) > 0]


def WordCount(sentence):
    return sum(1 for word in sentence.split() if WORD.search(word))


def CheckFile(path, name, report):
    with open(path, encoding="utf-8") as file:
        lines = file.read().splitlines()
    counts = []
    too_long = []
    for number, text in Units(lines):
        for sentence in Sentences(text):
            words = WordCount(sentence)
            counts.append(words)
            if words > LONGEST_LIMIT:
                too_long.append((number, words, sentence))
    if not counts:
        return True
    average = sum(counts) / len(counts)
    good = average <= AVERAGE_LIMIT and not too_long
    if report or not good:
        print(f"{name}: {len(counts)} sentences, {average:.1f} words on average, "
              f"longest {max(counts)}")
    if average > AVERAGE_LIMIT:
        print(f"{name}: sentences average {average:.1f} words, more than {AVERAGE_LIMIT}")
    for number, words, sentence in too_long:
        print(f"{name}:{number}: a sentence of {words} words, more than {LONGEST_LIMIT}: "
              f"{sentence[:100]}...")
    return good


def main(argv):
    report = "--report" in argv
    argv = [arg for arg in argv if arg != "--report"]
    if not argv:
        print(__doc__.strip().split("\n\n")[-1])
        return 2
    checkout = argv[0]
    names = argv[1:] or (["README.md", "FILES.md", "HACKING.md"] +
                         sorted(os.path.relpath(path, checkout) for path in
                                glob.glob(os.path.join(checkout, "docs", "*.md"))))
    good = True
    for name in names:
        path = os.path.join(checkout, name)
        if not os.path.exists(path):
            print(f"{name}: missing")
            good = False
            continue
        good = CheckFile(path, name, report) and good
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
