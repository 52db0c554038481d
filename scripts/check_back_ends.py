#!/usr/bin/env python3
"""Checks that a program leaves its heavy back ends to the modules it loads on first use.

    check_back_ends.py PROGRAM MODULE... [--not-linked PATTERN...]

Fails when the program itself needs a library matching one of the patterns (it would be mapped at
every start), or when a module needs a project symbol that the program does not export (loading it
would fail the first time it is needed).
"""
import re
import subprocess
import sys


def dynamic_symbols(path, defined):
    flag = "--defined-only" if defined else "--undefined-only"
    out = subprocess.run(["nm", "-D", flag, path], check=True, capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


def needed_libraries(path):
    out = subprocess.run(["readelf", "-d", path], check=True, capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", out)


def main(argv):
    if "--not-linked" in argv:
        split = argv.index("--not-linked")
        files, patterns = argv[:split], argv[split + 1:]
    else:
        files, patterns = argv, []
    if len(files) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    program, modules = files[0], files[1:]
    failed = False
    for library in needed_libraries(program):
        for pattern in patterns:
            if re.search(pattern, library):
                print(f"{program} links {library} itself: it belongs in a back-end module")
                failed = True
    exported = dynamic_symbols(program, defined=True)
    for module in modules:
        missing = sorted(s for s in dynamic_symbols(module, defined=False) if "5talvo" in s and s not in exported)
        own = dynamic_symbols(module, defined=True)
        missing = [s for s in missing if s not in own]
        for symbol in missing:
            print(f"{module} needs {symbol}, which {program} does not export")
        failed = failed or bool(missing)
    if not failed:
        print(f"{program}: back ends stay in {len(modules)} module(s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
