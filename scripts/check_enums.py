#!/usr/bin/env python3
"""Holds the project's own C++ files to one enum style: every enum is a scoped `enum class`.

An unscoped declaration (`enum Name {`, `enum Name : int32_t {`, `enum {`) in a .h or .cpp file of a
module is reported as <file>:<line>: <reason>; the exit status is 1 when there is any. Comments and
string literals are ignored, and so is an elaborated type (`enum AVPixelFormat format`), which declares
no enum. Build trees and third-party folders are skipped.

check_enums.py --root <repository> [folder ...]
  The folders default to every module folder of the repository.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".cpp", ".cc")
SKIPPED_FOLDERS = {".git", "build", ".cache", "node_modules", "third_party", "external", "generated"}
MODULES = ("foundation", "platform", "engine", "text", "document", "image", "assets", "render", "vector",
           "media", "viewer", "host")

# Comments, string and character literals, in the order a lexer meets them.
NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|"(?:[^"\\\n]|\\.)*"|'
                   r"'(?:[^'\\\n]|\\.)*'", re.S)
UNSCOPED = re.compile(r"\benum\s+(?!class\b|struct\b)(\w+\s*)?(:\s*[\w:\s]+)?\{")


def blank(match):
    # Keeps the line breaks so that reported line numbers stay right.
    return re.sub(r"[^\n]", " ", match.group(0))


def unscoped_enums(text):
    code = NOISE.sub(blank, text)
    for match in UNSCOPED.finditer(code):
        name = (match.group(1) or "").strip() or "(anonymous)"
        yield code.count("\n", 0, match.start()) + 1, name


def source_files(root, folders):
    for folder in folders:
        top = os.path.join(root, folder)
        for directory, subfolders, files in os.walk(top):
            subfolders[:] = sorted(d for d in subfolders if d not in SKIPPED_FOLDERS)
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(directory, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True)
    parser.add_argument("folders", nargs="*")
    args = parser.parse_args()
    folders = args.folders or [m for m in MODULES if os.path.isdir(os.path.join(args.root, m))]
    problems = 0
    for path in source_files(args.root, folders):
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        for line, name in unscoped_enums(text):
            print(f"{os.path.relpath(path, args.root)}:{line}: enum {name} is unscoped; write it as an enum class")
            problems += 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
