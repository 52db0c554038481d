#!/usr/bin/env python3
"""Generates the document model from the schema description files.

    zdomgen.py <output dir> <schema file>...
    zdomgen.py --list <schema file>...

Writes into <output dir>, for each schema file (its area is the file's name without extension),
Model_<area>.h with the area's types and Model_<area>.cpp with their tables; ModelFwd.h with a
forward declaration of every type and the field lists of listed records; and Model.h, which
includes every area's header. An area's header includes the headers of the areas whose types it
uses, so two areas may not use each other's types. Files whose content is unchanged are not
rewritten, so the build does not recompile them.

--list prints the field tables, enum values and sum variants the generated code holds, as text
(see listing.py), to compare with an expected listing.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from emit import (area_header_name, emit_area_header, emit_forward_header, emit_source,  # noqa: E402
                  emit_umbrella_header)
from listing import listing  # noqa: E402
from model import area_needs, area_order, resolve  # noqa: E402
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


def load(files):
    """The checked schema, its areas in file order and in dependency order."""
    schema = Schema()
    areas = []
    for path in files:
        area = os.path.splitext(os.path.basename(path))[0]
        areas.append(area)
        parse_file(schema, path, area)
    resolve(schema)
    return schema, areas, area_order(schema, areas)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    out_dir, files = argv[1], argv[2:]
    try:
        schema, areas, ordered = load(files)
    except SchemaError as error:
        print(f"zdomgen: {error}", file=sys.stderr)
        return 1
    if out_dir == "--list":
        sys.stdout.write(listing(schema, areas))
        return 0
    os.makedirs(out_dir, exist_ok=True)
    needs = area_needs(schema)
    write_if_changed(os.path.join(out_dir, "ModelFwd.h"), emit_forward_header(schema))
    for area in areas:
        needed = [other for other in ordered if other in needs.get(area, {})]
        write_if_changed(os.path.join(out_dir, area_header_name(area)), emit_area_header(schema, area, needed))
        write_if_changed(os.path.join(out_dir, f"Model_{area}.cpp"), emit_source(schema, area))
    write_if_changed(os.path.join(out_dir, "Model.h"), emit_umbrella_header(ordered))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
