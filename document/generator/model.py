"""Resolves and checks a parsed schema and derives what the emitter needs: field groups with
their versions, C++ types and kind tags, default values and an order of declaration in which
every class that another one needs complete comes first."""

import re

from schema import PRIMITIVES, SchemaError


def lower_first(name):
    return name[:1].lower() + name[1:]


def upper_first(name):
    return name[:1].upper() + name[1:]


class FlatField:
    """One entry of a concrete type's field table."""

    def __init__(self, field, version, owner):
        self.field = field
        self.version = version
        self.owner = owner  # the declaration whose class holds the member


def resolve(schema):
    for decl in schema.order:
        for base in decl.bases:
            target = schema.decls.get(base.name)
            if target is None or target.kind != "mixin":
                raise SchemaError(f"{decl.where}: base '{base.name}' of {decl.name} is not a mixin")
            base.target = target
        for field in decl.fields:
            _resolve_type(schema, field.type, field.where)
            if field.nonempty and not (field.type.form == "named" and field.type.target.kind == "sum"):
                raise SchemaError(f"{field.where}: only a field of a sum type can be nonempty")
    for decl in schema.of_kind("enum"):
        _check_enum(decl)
    for decl in schema.of_kind("sum"):
        if not decl.variants:
            raise SchemaError(f"{decl.where}: sum {decl.name} has no variants")
        unknown = "Unknown" + decl.name
        if unknown in schema.decls:
            raise SchemaError(f"{schema.decls[unknown].where}: {unknown} is the generated unknown variant of {decl.name}")
        tags = [lower_first(v.name) for v in decl.variants]
        if len(set(tags)) != len(tags):
            raise SchemaError(f"{decl.where}: sum {decl.name} has two variants with one tag")
    _check_mixin_cycles(schema)
    for decl in concrete_types(schema):
        fields = flat_fields(decl)
        names = [f.field.name for f in fields]
        for name in names:
            if names.count(name) > 1:
                raise SchemaError(f"{decl.where}: field '{name}' appears twice in the table of {decl.name}")
        for field in fields:
            if field.field.nonempty and not decl.init:
                raise SchemaError(f"{decl.where}: {decl.name} needs init: its field '{field.field.name}' is nonempty")
            if field.field.default is not None:
                cpp_default(field.field.type, field.field.default, field.field.where)
        for name, value, where in decl.overrides:
            match = [f for f in fields if f.field.name == name]
            if not match:
                raise SchemaError(f"{where}: {decl.name} has no field '{name}'")
            cpp_default(match[0].field.type, value, where)
    declaration_order(schema)


def _resolve_type(schema, t, where):
    if t.form in ("maybe", "list"):
        _resolve_type(schema, t.inner, where)
    elif t.form == "named":
        target = schema.decls.get(t.name)
        if target is None or target.kind not in ("enum", "record", "sum"):
            raise SchemaError(f"{where}: unknown type '{t.name}'")
        t.target = target


def _check_enum(decl):
    texts = [text for text, _ in decl.values]
    if not texts:
        raise SchemaError(f"{decl.where}: enum {decl.name} has no values")
    encoded = [t.encode("utf-8") for t in texts]
    if encoded != sorted(set(encoded)):
        raise SchemaError(f"{decl.where}: the values of {decl.name} must be unique and in byte order")
    names = [enum_constant(t) for t in texts]
    if len(set(names)) != len(names):
        raise SchemaError(f"{decl.where}: two values of {decl.name} give one constant name")


def _check_mixin_cycles(schema):
    def visit(decl, path):
        if decl.name in path:
            raise SchemaError(f"{decl.where}: mixin cycle {' -> '.join(path + [decl.name])}")
        for base in decl.bases:
            visit(base.target, path + [decl.name])

    for decl in schema.of_kind("mixin"):
        visit(decl, [])


def concrete_types(schema):
    """Records and variants; unknown variants are represented by their sum."""
    return [d for d in schema.order if d.kind in ("record", "variant")]


def group(decl, version):
    """The field group a declaration appends with the version passed in."""
    out = []
    if decl.kind == "variant":
        out += group(decl.sum, version)
    for base in decl.bases:
        out += group(base.target, 1 if base.later else version)
    for field in decl.fields:
        out.append(FlatField(field, 1 if field.later else version, decl))
    return out


def flat_fields(decl):
    return group(decl, 0)


def cpp_type(t):
    if t.form == "prim":
        return PRIMITIVES[t.name][0]
    if t.form == "maybe":
        return f"Maybe<{cpp_type(t.inner)}>"
    if t.form == "list":
        return f"std::vector<{cpp_type(t.inner)}>"
    if t.target.kind == "sum":
        return f"UniquePtr<{t.name}>"
    return t.name


def kind_tag(t):
    if t.form == "prim":
        return f"kind::{PRIMITIVES[t.name][1]}"
    if t.form == "maybe":
        return f"kind::Optional<{kind_tag(t.inner)}>"
    if t.form == "list":
        return f"kind::List<{kind_tag(t.inner)}>"
    return f"kind::{t.target.kind.capitalize()}<{t.name}>"


NUMBER = r"-?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"
STRUCT_SIZES = {"color": 3, "point": 2, "rectangle": 4, "transform2D": 4}


def cpp_default(t, value, where):
    """The C++ expression of a default value written in the schema."""
    if t.form == "prim":
        name = t.name
        if name == "int" and re.fullmatch(r"-?\d+", value):
            return value
        if name == "double" and re.fullmatch(NUMBER, value):
            return value if re.search(r"[.eE]", value) else value + ".0"
        if name == "bool" and value in ("true", "false"):
            return value
        if name in ("string", "token", "ref") and re.fullmatch(r'"[^"\\]*"', value):
            return f"std::string({value})"
        if name in STRUCT_SIZES:
            m = re.fullmatch(r"\{(.*)\}", value)
            parts = [p.strip() for p in m.group(1).split(",")] if m else []
            if len(parts) == STRUCT_SIZES[name] and all(re.fullmatch(NUMBER, p) for p in parts):
                return f"{PRIMITIVES[name][0]}{{{', '.join(parts)}}}"
    elif t.form == "named" and t.target.kind == "enum":
        m = re.fullmatch(r'"([^"]*)"', value)
        texts = [text for text, _ in t.target.values]
        if m and m.group(1) in texts:
            return f"{t.name}({t.name}::{enum_constant(m.group(1))})"
    raise SchemaError(f"{where}: '{value}' is not a default for a field of type {t}")


def enum_constant(text):
    """'16:9' -> k16_9, 'converted-from-moren' -> kConvertedFromMoren."""
    parts = [p for p in re.split(r"[^A-Za-z0-9]+", text) if p]
    name = ""
    for part in parts:
        if name and name[-1].isdigit() and part[0].isdigit():
            name += "_"
        name += upper_first(part)
    return "k" + (name or "Empty")


def needed_complete(t):
    """The declarations a member of type t needs as complete classes."""
    if t.form in ("maybe", "list"):
        return needed_complete(t.inner)
    if t.form == "named":
        return [t.target]
    return []


def dependencies(decl):
    deps = [b.target for b in decl.bases]
    if decl.kind == "variant":
        deps.append(decl.sum)
    for field in decl.fields:
        deps += needed_complete(field.type)
    # Member functions compile after their class is complete, so a type may hold itself by list.
    return [d for d in deps if d is not decl]


def declaration_order(schema):
    """Classes in an order where every class comes after those it needs complete."""
    if hasattr(schema, "class_order"):
        return schema.class_order
    order = []
    state = {}

    def visit(decl, path):
        if state.get(decl.name) == "done":
            return
        if state.get(decl.name) == "active":
            cycle = " -> ".join(d.name for d in path + [decl])
            raise SchemaError(f"{decl.where}: types hold each other by value: {cycle}")
        state[decl.name] = "active"
        for dep in dependencies(decl):
            if dep.kind != "enum":
                visit(dep, path + [decl])
        state[decl.name] = "done"
        order.append(decl)

    for decl in schema.order:
        if decl.kind != "enum":
            visit(decl, [])
    schema.class_order = order
    return order


def area_needs(schema):
    """For each area, the other areas it needs, each with its first use: (user, used)."""
    needs = {}
    for decl in schema.order:
        needs.setdefault(decl.area, {})
        for dep in dependencies(decl):
            if dep.area != decl.area:
                needs[decl.area].setdefault(dep.area, (decl, dep))
    return needs


def area_order(schema, areas):
    """The areas in an order where each comes after those whose types it needs; an area header
    includes the headers of the areas it needs, so two areas may not need each other."""
    needs = area_needs(schema)
    order = []
    state = {}

    def visit(area, path):
        if state.get(area) == "done":
            return
        if state.get(area) == "active":
            cycle = path[path.index(area):] + [area]
            uses = [needs[a][b] for a, b in zip(cycle, cycle[1:])]
            steps = " -> ".join(f"{a} ({user.name} uses {used.name})" for a, (user, used) in zip(cycle, uses))
            raise SchemaError(f"{uses[0][0].where}: the areas need each other's types: {steps} -> {area}; "
                              "move declarations so that one of them does not need the other")
        state[area] = "active"
        for other in needs.get(area, {}):
            visit(other, path + [area])
        state[area] = "done"
        order.append(area)

    for area in areas:
        visit(area, [])
    return order
