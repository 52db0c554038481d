#!/usr/bin/env python3
"""Holds the project's own C and C++ files to one enum style: scoped enums (`enum class`).

A plain `enum Name {`, `enum Name : T {`, an anonymous `enum {` or a `typedef enum` in a project file is
reported as <file>:<line>: <text>; the exit status is 1 when there is any. Third-party code, build trees
and generated output are not looked at.

check_enums.py --root <repository> [--only <folder> ...]
  --only limits the check to those folders of the repository (render vector, say).
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp")
SKIPPED_FOLDERS = {".git", "build", ".cache", "node_modules", "third_party", "external", "generated"}
# `enum` not followed by `class` or `struct`, at the start of a declaration (comments and strings aside).
PLAIN_ENUM = re.compile(r"^\s*(?:typedef\s+)?enum\b(?!\s+(?:class|struct)\b)")


def source_files(root, folders):
    for folder in folders:
        for directory, subfolders, files in os.walk(os.path.join(root, folder)):
            subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS and not d.startswith("build"))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(directory, name)


def plain_enums(path):
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            if PLAIN_ENUM.match(line):
                yield number, line.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--only", nargs="*", default=None)
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    folders = args.only or sorted(
        d for d in os.listdir(root)
        if os.path.isdir(os.path.join(root, d)) and d not in SKIPPED_FOLDERS and not d.startswith((".", "build"))
    )
    found = 0
    for path in source_files(root, folders):
        for number, text in plain_enums(path):
            print(f"{os.path.relpath(path, root)}:{number}: plain enum, use `enum class`: {text}")
            found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
