#!/usr/bin/python3
"""The installed copyright file is in Debian's machine-readable format, covers
every file of the sources under a licence whose text it carries, and says what
LICENSE says: the same holder and the same licence text.

usage: copyright.py STAGE_DIR SOURCE_DIR
"""
import re
import subprocess
import sys
from pathlib import Path

from debian import copyright as dep5

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def words(text):
    """The text as a list of words: line breaks and the format's "." lines
    for empty lines do not count."""
    return [w for w in text.split() if w != "."]


def main(stage, source):
    path = Path(stage) / "usr/share/doc/tarvik/copyright"
    problems = []
    with open(path, encoding="utf-8") as f:
        try:
            parsed = dep5.Copyright(f, strict=True)
        except (dep5.Error, ValueError) as e:
            print(f"{path}: not in the machine-readable format: {e}")
            return 1

    if parsed.header.format != FORMAT:
        problems.append(f"Format is {parsed.header.format!r}, expected {FORMAT!r}")
    if not parsed.header.upstream_name:
        problems.append("the header names no Upstream-Name")

    # The licences with a text: standalone paragraphs, or the text right in a
    # Files paragraph.
    texts = {p.license.synopsis: p.license.text for p in parsed.all_license_paragraphs()}
    for p in parsed.all_files_paragraphs():
        if p.license.text:
            texts.setdefault(p.license.synopsis, p.license.text)
    for p in parsed.all_files_paragraphs():
        if not texts.get(p.license.synopsis):
            problems.append(f"Files: {' '.join(p.files)}: no text for the licence {p.license.synopsis!r}")

    sources = subprocess.run(["git", "-C", source, "ls-files"], capture_output=True, text=True, check=True)
    uncovered = [name for name in sources.stdout.splitlines() if parsed.find_files_paragraph(name) is None]
    if uncovered:
        problems.append(f"no Files paragraph covers {len(uncovered)} source files, such as {uncovered[0]}")

    license_file = (Path(source) / "LICENSE").read_text(encoding="utf-8")
    holder = re.search(r"^Copyright \(c\) (.+)$", license_file, re.MULTILINE)
    permission = license_file[license_file.find("Permission is hereby granted"):]
    if not holder or "Permission is hereby granted" not in license_file:
        problems.append("LICENSE: no copyright line or no MIT permission text")
    else:
        root = parsed.find_files_paragraph("LICENSE")
        if root is None or holder.group(1) not in root.copyright.splitlines():
            problems.append(f"the copyright of the sources is not LICENSE's {holder.group(1)!r}")
        elif words(texts.get(root.license.synopsis, "")) != words(permission):
            problems.append(f"the text of the licence {root.license.synopsis!r} differs from LICENSE")

    for problem in problems:
        print(f"{path}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
