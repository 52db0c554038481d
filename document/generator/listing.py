"""A stable text listing of what the generated tables hold, area by area: enum
values with their numbers, every type's field table, the variants of every sum with their tags,
kinds and versions, and the unknown variant of each sum. Declarations keep their file order.

A field row is "  <slot> <name> v<version> [required] [nonempty] : <type> [= <default>]", the
version being the one the table holds for the field (a later base group makes its fields v1).
"""

from model import flat_fields, group, lower_first


def _bases(decl):
    return (" : " + ", ".join(b.name + (" v1" if b.later else "") for b in decl.bases)) if decl.bases else ""


def _field_rows(fields, overrides=()):
    defaults = {name: value for name, value, _ in overrides}
    rows = []
    for slot, flat in enumerate(fields):
        field = flat.field
        flags = "".join(f" {flag}" for flag, on in (("required", field.required), ("nonempty", field.nonempty)) if on)
        default = defaults.get(field.name, field.default)
        rows.append(f"  {slot} {field.name} v{flat.version}{flags} : {field.type}"
                    + (f" = {default}" if default is not None else "") + "\n")
    return rows


def _flags(decl):
    return "".join(f" {flag}" for flag, on in (("init", decl.init), ("listed", decl.listed)) if on)


def _decl_lines(decl):
    if decl.kind == "enum":
        lines = [f"enum {decl.name} count {len(decl.values)}\n"]
        lines += [f'  {number} "{text}"' + (" v1" if later else "") + "\n"
                  for number, (text, later) in enumerate(decl.values)]
        return lines
    if decl.kind == "mixin":
        return [f"mixin {decl.name}{_bases(decl)}\n"] + _field_rows(group(decl, 0))
    if decl.kind == "record":
        return [f"record {decl.name}{_flags(decl)}{_bases(decl)}\n"] + _field_rows(flat_fields(decl), decl.overrides)
    if decl.kind == "sum":
        tags = " ".join(lower_first(v.name) for v in decl.variants)
        lines = [f"sum {decl.name}{_bases(decl)} variants {len(decl.variants)}: {tags}\n"]
        for variant in decl.variants:
            version = 1 if variant.later else 0
            lines.append(f"variant {variant.name} of {decl.name} tag {lower_first(variant.name)} kind {variant.index} "
                         f"v{version}{_flags(variant)}{_bases(variant)}\n")
            lines += _field_rows(flat_fields(variant), variant.overrides)
        lines.append(f"variant Unknown{decl.name} of {decl.name} kind {len(decl.variants)} v2\n")
        return lines + _field_rows(group(decl, 0))
    return []  # variants are listed under their sum


def listing(schema, areas):
    """The listing, areas in name order so that it does not depend on the order of the files."""
    out = []
    for area in sorted(areas):
        out.append(f"area {area}\n")
        for decl in schema.order:
            if decl.area == area:
                out += _decl_lines(decl)
        out.append("\n")
    return "".join(out)
