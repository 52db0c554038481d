#!/usr/bin/env python3
"""Generates the document model from the schema description files.

    zdomgen.py <output dir> <schema file>...

Writes <output dir>/Model.h with every type and <output dir>/Model_<area>.cpp for each schema
file (the area is the file's name without extension). Files whose content is unchanged are not
rewritten, so the build does not recompile them.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from emit import emit_header, emit_source  # noqa: E402
from model import resolve  # noqa: E402
from schema import Schema, SchemaError, parse_file  # noqa: E402


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    out_dir, files = argv[1], argv[2:]
    schema = Schema()
    areas = []
    try:
        for path in files:
            area = os.path.splitext(os.path.basename(path))[0]
            areas.append(area)
            parse_file(schema, path, area)
        resolve(schema)
    except SchemaError as error:
        print(f"zdomgen: {error}", file=sys.stderr)
        return 1
    os.makedirs(out_dir, exist_ok=True)
    write_if_changed(os.path.join(out_dir, "Model.h"), emit_header(schema))
    for area in areas:
        write_if_changed(os.path.join(out_dir, f"Model_{area}.cpp"), emit_source(schema, area))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
