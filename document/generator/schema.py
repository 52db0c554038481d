"""Reads the schema description files into one checked schema.

A description file holds declarations at column 0 and their members indented below them:

    enum AspectRatio                      # values in byte order of their texts
      "16:9"
      "off"
      "later" v1                          # a value added in a later schema version

    mixin HasFill : HasColor              # a field group that types include as a base
      fillAlpha: double

    record talvo init : SomeMixin         # init: the constructor gives empty sums their defaults
      aspectRatio: AspectRatio = "off"
      branding: Branding v1               # v1: added in a later schema version
      id: string required
      set inheritedField = 2.0            # another default for a field of a base
      strategy: Strategy nonempty         # a sum that always holds a variant (needs init)

    record StyleBlock listed              # listed: ModelFwd.h gets TALVO_STYLE_BLOCK_FIELDS(X),
      alpha: double?                      # X(Alpha) for each field in table order

    sum ZObject : Styled, Transformed     # the common fields follow the sum line
      id: string required
      variant ZGroup : HasChildren        # variants in index order; tag = name, first letter lowered
      variant ZShape v1                   # v1: the variant itself was added later
        width: double

Field types: int bool double string token ref color point rectangle transform2D text
simpleSelector, a record, enum or sum name, T? (optional), [T] (list). A base included with
"v1" passes version 1 to its group instead of the including type's version.
"""

import re

PRIMITIVES = {
    "int": ("int32_t", "Int"),
    "bool": ("bool", "Bool"),
    "double": ("double", "Double"),
    "string": ("std::string", "String"),
    "token": ("std::string", "Token"),
    "ref": ("std::string", "Ref"),
    "color": ("Color", "ColorValue"),
    "point": ("Point", "PointValue"),
    "rectangle": ("Rectangle", "RectangleValue"),
    "transform2D": ("Transform2D", "Transform2DValue"),
    "text": ("Text", "TextValue"),
    "simpleSelector": ("SimpleSelector", "SimpleSelectorValue"),
}

IDENT = r"[A-Za-z_][A-Za-z0-9_]*"


class SchemaError(Exception):
    pass


class TypeExpr:
    """prim / named (record, enum or sum, resolved later) / maybe / list."""

    def __init__(self, form, name=None, inner=None):
        self.form = form
        self.name = name
        self.inner = inner
        self.target = None  # the Record, Enum or Sum a named type resolves to

    def __str__(self):
        if self.form == "maybe":
            return f"{self.inner}?"
        if self.form == "list":
            return f"[{self.inner}]"
        return self.name


class Field:
    def __init__(self, name, type_expr, required, later, default, where, nonempty=False):
        self.name = name
        self.type = type_expr
        self.required = required
        self.later = later
        self.nonempty = nonempty  # a sum field whose setter refuses an empty pointer
        self.default = default
        self.where = where


class Include:
    def __init__(self, name, later):
        self.name = name
        self.later = later
        self.target = None


class Decl:
    def __init__(self, kind, name, area, where):
        self.kind = kind  # enum, mixin, record, sum, variant
        self.name = name
        self.area = area
        self.where = where
        self.bases = []
        self.fields = []
        self.overrides = []  # (field name, value, where)
        self.init = False
        self.listed = False  # records: their field names go into an X-macro list
        self.later = False
        self.values = []  # enums: (text, later)
        self.variants = []  # sums
        self.sum = None  # variants
        self.index = None  # variants


class Schema:
    def __init__(self):
        self.decls = {}
        self.order = []  # declarations in file order

    def add(self, decl):
        if decl.name in self.decls:
            raise SchemaError(f"{decl.where}: {decl.name} is declared twice (first at {self.decls[decl.name].where})")
        self.decls[decl.name] = decl
        self.order.append(decl)

    def of_kind(self, kind):
        return [d for d in self.order if d.kind == kind]


def _strip_comment(line):
    out = []
    quoted = False
    for ch in line:
        if ch == '"':
            quoted = not quoted
        if ch == "#" and not quoted:
            break
        out.append(ch)
    return "".join(out).rstrip()


def _parse_type(text, where):
    text = text.strip()
    if text.endswith("?"):
        return TypeExpr("maybe", inner=_parse_type(text[:-1], where))
    if text.startswith("[") and text.endswith("]"):
        return TypeExpr("list", inner=_parse_type(text[1:-1], where))
    if not re.fullmatch(IDENT, text):
        raise SchemaError(f"{where}: bad type '{text}'")
    if text in PRIMITIVES:
        return TypeExpr("prim", name=text)
    return TypeExpr("named", name=text)


def _parse_bases(text, where):
    bases = []
    for part in text.split(","):
        words = part.split()
        if not words or not re.fullmatch(IDENT, words[0]) or words[1:] not in ([], ["v1"]):
            raise SchemaError(f"{where}: bad base list '{text}'")
        bases.append(Include(words[0], words[1:] == ["v1"]))
    return bases


def _parse_head(rest, allowed_flags, where):
    """'Name [flags] [: bases]' -> (name, flags, bases)."""
    head, _, bases = rest.partition(":")
    words = head.split()
    if not words or not re.fullmatch(IDENT, words[0]):
        raise SchemaError(f"{where}: expected a name in '{rest}'")
    flags = words[1:]
    for flag in flags:
        if flag not in allowed_flags:
            raise SchemaError(f"{where}: unknown flag '{flag}'")
    return words[0], set(flags), _parse_bases(bases, where) if bases.strip() else []


FIELD_RE = re.compile(rf"^({IDENT})\s*:\s*(.+?)((?:\s+(?:required|v1|nonempty))*)(?:\s*=\s*(.+))?$")


def _parse_field(text, where):
    m = FIELD_RE.match(text)
    if not m:
        raise SchemaError(f"{where}: bad field '{text}'")
    name, type_text, flags, default = m.groups()
    flags = flags.split()
    return Field(name, _parse_type(type_text, where), "required" in flags, "v1" in flags,
                 default.strip() if default else None, where, "nonempty" in flags)


def parse_file(schema, path, area):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    top = None  # current top-level declaration
    variant = None  # current variant, with its indentation
    variant_indent = None
    for number, raw in enumerate(lines, 1):
        where = f"{path}:{number}"
        line = _strip_comment(raw)
        if not line.strip():
            continue
        indent = len(line) - len(line.lstrip(" "))
        text = line.strip()
        if indent == 0:
            keyword, _, rest = text.partition(" ")
            variant = None
            if keyword == "enum":
                name, _, _ = _parse_head(rest, set(), where)
                top = Decl("enum", name, area, where)
            elif keyword in ("mixin", "record", "sum"):
                flags = {"record": {"init", "listed"}}.get(keyword, set())
                name, found, bases = _parse_head(rest, flags, where)
                top = Decl(keyword, name, area, where)
                top.bases = bases
                top.init = "init" in found
                top.listed = "listed" in found
            else:
                raise SchemaError(f"{where}: expected enum, mixin, record or sum, found '{keyword}'")
            schema.add(top)
            continue
        if top is None:
            raise SchemaError(f"{where}: member outside a declaration")
        if variant is not None and indent <= variant_indent:
            variant = None
        owner = variant or top
        if top.kind == "enum":
            m = re.fullmatch(r'"([^"]*)"(\s+v1)?', text)
            if not m:
                raise SchemaError(f"{where}: expected a quoted enum value, found '{text}'")
            top.values.append((m.group(1), bool(m.group(2))))
        elif text.startswith("variant "):
            if top.kind != "sum" or variant is not None:
                raise SchemaError(f"{where}: a variant belongs directly under a sum")
            name, found, bases = _parse_head(text[len("variant "):], {"init", "v1"}, where)
            variant = Decl("variant", name, area, where)
            variant.bases = bases
            variant.init = "init" in found
            variant.later = "v1" in found
            variant.sum = top
            variant.index = len(top.variants)
            variant_indent = indent
            top.variants.append(variant)
            schema.add(variant)
        elif text.startswith("set "):
            m = re.fullmatch(rf"set\s+({IDENT})\s*=\s*(.+)", text)
            if not m or owner.kind not in ("record", "variant"):
                raise SchemaError(f"{where}: bad default override '{text}'")
            owner.overrides.append((m.group(1), m.group(2).strip(), where))
        else:
            if top.kind == "sum" and top.variants and variant is None:
                raise SchemaError(f"{where}: common fields of a sum come before its variants")
            owner.fields.append(_parse_field(text, where))
    return schema
