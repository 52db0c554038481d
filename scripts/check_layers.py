#!/usr/bin/env python3
"""Holds every quoted #include of the project's C and C++ files to the layer table (cmake/layers.txt).

A library file may include headers of its own target and of the targets the table lets it use. A file
in <folder>/testing/ may also use its own target and the testing folders of what that target may use.
A file in <module>/tests|bench|fuzz/ may use every target of the module, what those may use, and their
testing folders. Any other include, one that names no file, and a source file outside every target are
reported as <file>:<line>: <reason>; the exit status is 1 when there is any.

check_layers.py --root <repository> [--generated <build>/generated]
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp")
SKIPPED_FOLDERS = {".git", "build", ".cache", "node_modules"}
ROLE_FOLDERS = ("tests", "bench", "fuzz")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_layers(path):
    folders, uses = {}, {}
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            target, folder, used = fields[0], fields[1].strip("/"), fields[2:]
            for name in used:
                if name not in folders:
                    sys.exit(f"{path}:{number}: {target} uses {name}, which is not listed above it")
            folders[target], uses[target] = folder, used
    return folders, uses


class Layers:
    def __init__(self, folders, uses):
        self.folders, self.uses = folders, uses
        # Longest folder first, so that nested targets win over the folder that holds them.
        self.by_length = sorted(folders.items(), key=lambda item: -len(item[1]))

    def target_of(self, path):
        for target, folder in self.by_length:
            if path == folder or path.startswith(folder + "/"):
                return target
        return None

    def module_targets(self, module):
        return [t for t, f in self.folders.items() if f == module or f.startswith(module + "/")]

    def unit_of(self, path):
        """('library'|'testing'|'tests', name) for a file path relative to the root, or None."""
        parts = path.split("/")
        if len(parts) > 1 and parts[1] in ROLE_FOLDERS:
            return ("tests", parts[0])
        target = self.target_of(path)
        if target is None:
            return None
        rest = path[len(self.folders[target]) + 1:]
        if rest.startswith("testing/"):
            return ("testing", target)
        if rest.split("/")[0] in ROLE_FOLDERS:
            return ("tests", self.folders[target].split("/")[0])
        return ("library", target)

    def allowed(self, unit):
        kind, name = unit
        if kind == "library":
            return {("library", name)} | {("library", u) for u in self.uses[name]}
        targets = [name] if kind == "testing" else self.module_targets(name)
        allowed = {("tests", name)} if kind == "tests" else set()
        for target in targets:
            for t in [target] + self.uses[target]:
                allowed |= {("library", t), ("testing", t)}
        return allowed


def describe(unit):
    kind, name = unit
    return {"library": f"talvo_{name}", "testing": f"talvo_{name}_testing", "tests": f"{name}'s tests"}[kind]


def source_files(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(s for s in subfolders if s not in SKIPPED_FOLDERS and not s.startswith("."))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def resolve(root, generated, including, name):
    """The included file relative to the root, or None when it names no file."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name)).replace(os.sep, "/")
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    if os.path.isfile(os.path.join(root, name)):
        return os.path.normpath(name).replace(os.sep, "/")
    if generated and os.path.isfile(os.path.join(generated, name)):
        return os.path.normpath(name).replace(os.sep, "/")
    return None


def check(root, generated, layers):
    problems = []
    for path in source_files(root):
        unit = layers.unit_of(path)
        if unit is None:
            if path.split("/")[0] in ("scripts", "cmake", "examples"):
                continue
            problems.append(f"{path}:1: belongs to no target of cmake/layers.txt")
            continue
        allowed = layers.allowed(unit)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = resolve(root, generated, path, match.group(1))
                if included is None:
                    if generated is None and layers.target_of(match.group(1)) is not None:
                        included = match.group(1)  # generated at build time: without a build, judged by its path
                    else:
                        problems.append(f"{path}:{number}: \"{match.group(1)}\" names no file")
                        continue
                target_unit = layers.unit_of(included)
                if target_unit is None:
                    problems.append(f"{path}:{number}: \"{match.group(1)}\" belongs to no target")
                elif target_unit not in allowed:
                    problems.append(f"{path}:{number}: {describe(unit)} may not include \"{match.group(1)}\""
                                    f" of {describe(target_unit)}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--generated", help="the build's folder of generated sources")
    parser.add_argument("--layers", help="the layer table (default: <root>/cmake/layers.txt)")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    folders, uses = read_layers(args.layers or os.path.join(root, "cmake", "layers.txt"))
    generated = args.generated if args.generated and os.path.isdir(args.generated) else None
    problems = check(root, generated, Layers(folders, uses))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the layer table")
        return 1
    print("every include follows the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
