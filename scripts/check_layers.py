#!/usr/bin/env python3
"""Holds every #include of the project's headers in its C and C++ files to the layer table (cmake/layers.txt).

The table lists each target's direct edges; a target may use their closure (the targets they use, and
what those use, and so on). A library file may include headers of its own target and of that closure.
A file in <folder>/testing/ may also use the testing folders of its target and of the closure. A file in
<module>/tests|bench|fuzz/ may use every target of the module, their closures, and the testing folders
of all of them. Quoted includes are checked, and so are angle-bracket includes that name a file of the
repository (<render/gpu/MeshManager.h>); other angle-bracket includes are system headers. A forward
declaration stands for an include: declaring a class of another target's namespace (namespace
talvo::media { struct AudioNode; }) is held to the same rules as including the header that defines it.
Library code of a folder listed in FOLDER_NAMESPACES defines its classes in that folder's namespace.
Any include or forward declaration outside the rules, a class defined outside its folder's namespace, a
quoted include that names no file, and a source file outside every target are reported as <file>:<line>: <reason>; the exit status is 1 when there is any.

check_layers.py --root <repository> [--generated <build>/generated] [--edges]
  --edges prints, instead, the targets each library target includes directly, as rows of the table.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp")
SKIPPED_FOLDERS = {".git", "build", ".cache", "node_modules"}
ROLE_FOLDERS = ("tests", "bench", "fuzz")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# What the scope scanner needs of C++: comments, literals and preprocessor lines to blank out, then
# namespace openings, class heads (declarations end in ';', definitions open a '{') and lone braces.
NOISE = re.compile(r"""//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'|^\s*#[^\n]*""",
                   re.S | re.M)
# Folder = namespace: each class the library code of these folders defines at namespace scope lies in
# the folder's namespace or one nested in it (a file's own anonymous namespace aside). Folders whose code
# still spans several namespaces are not listed.
FOLDER_NAMESPACES = {
    "host": "talvo::host",
    "mam": "talvo::mam",
    "media": "talvo::media",
    "platform": "talvo::platform",
    "viewer/assetmanager": "talvo::viewer",
    "viewer/assets": "talvo::viewer",
}
SCOPE_TOKEN = re.compile(
    r'\bnamespace\s+([\w:]+)\s*\{'  # a named namespace
    r'|\bnamespace\s*\{'  # an anonymous one
    r'|\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?(?::[^;{}()]*)?([;{])'
    r'|[{}]')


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


def closure(uses):
    """Every target's direct edges, the edges of those, and so on, in the order of the table."""
    order = list(uses)
    reached = {}
    for target in order:  # a target uses only targets above it, so theirs are complete
        found = set(uses[target])
        for used in uses[target]:
            found |= reached[used]
        reached[target] = found
    return {target: [t for t in order if t in reached[target]] for target in order}


class Layers:
    def __init__(self, folders, uses):
        self.folders, self.direct = folders, uses
        self.uses = closure(uses)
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


def resolve(root, generated, including, name, quoted=True):
    """The included file relative to the root, or None when it names no file. A quoted include is
    looked up beside the including file first; an angle-bracket one only from the root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name)).replace(os.sep, "/")
    if quoted and os.path.isfile(os.path.join(root, beside)):
        return beside
    if os.path.isfile(os.path.join(root, name)):
        return os.path.normpath(name).replace(os.sep, "/")
    if generated and os.path.isfile(os.path.join(generated, name)):
        return os.path.normpath(name).replace(os.sep, "/")
    return None


def project_includes(root, generated, layers, path):
    """(line number, include as written, included file's unit or None, problem or None) for each include
    of a project header in the file."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted = match.group(1) is not None
            name = match.group(1) if quoted else match.group(2)
            written = f'"{name}"' if quoted else f"<{name}>"
            included = resolve(root, generated, path, name, quoted)
            if included is None:
                if not quoted:
                    continue  # a system header
                if generated is None and layers.target_of(name) is not None:
                    included = name  # generated at build time: without a build, judged by its path
                else:
                    yield number, written, None, f"{written} names no file"
                    continue
            target_unit = layers.unit_of(included)
            if target_unit is None:
                yield number, written, None, f"{written} belongs to no target"
            else:
                yield number, written, target_unit, None


def blank_noise(text):
    """The text with comments, literals and preprocessor lines blanked, newlines kept."""
    return NOISE.sub(lambda match: re.sub(r"[^\n]", " ", match.group(0)), text)


def class_declarations(root, path):
    """(line number, namespace, class name, is definition) for each class or struct declared at
    namespace scope in the file; the namespace is written a::b, "" at file scope."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        text = blank_noise(source.read())
    scopes = []  # a namespace's name, or None for any other braces
    for match in SCOPE_TOKEN.finditer(text):
        token = match.group(0)
        at_namespace_scope = all(scope is not None for scope in scopes)
        if match.group(2):  # a class head
            if at_namespace_scope:
                line = text.count("\n", 0, match.start()) + 1
                yield line, "::".join(scopes), match.group(2), match.group(3) == "{"
            if match.group(3) == "{":
                scopes.append(None)
        elif token.startswith("namespace"):
            scopes.append(match.group(1) or "(anonymous)")
        elif token == "{":
            scopes.append(None)
        elif scopes:
            scopes.pop()


def forward_declarations(root, units):
    """(file, line, namespace, class name, targets that define it) for each forward declaration of a
    class the project's library or testing code defines."""
    declarations = {path: list(class_declarations(root, path)) for path in units}
    defined_by = {}
    for path, found in declarations.items():
        if units[path][0] == "tests":
            continue  # fakes of tests define nothing for the libraries
        for _, namespace, name, definition in found:
            if definition:
                defined_by.setdefault((namespace, name), set()).add(units[path])
    for path, found in declarations.items():
        for line, namespace, name, definition in found:
            owners = defined_by.get((namespace, name))
            if not definition and owners:
                yield path, line, namespace, name, owners


def forward_declaration_problems(root, layers, units):
    """Forward declarations of classes that only targets outside the declaring file's rules define."""
    problems = []
    for path, line, namespace, name, owners in forward_declarations(root, units):
        if owners & layers.allowed(units[path]):
            continue
        problems.append(f"{path}:{line}: {describe(units[path])} may not forward-declare"
                        f" {namespace}::{name} of {describe(sorted(owners)[0])}")
    return problems


def namespace_problems(root, units, folder_namespaces):
    """Classes that library code of a listed folder defines outside the folder's namespace."""
    problems = []
    for path, unit in units.items():
        owner = next((folder for folder in folder_namespaces if path.startswith(folder + "/")), None)
        if unit[0] != "library" or owner is None:
            continue
        expected = folder_namespaces[owner]
        for line, namespace, name, definition in class_declarations(root, path):
            parts = namespace.split("::") if namespace else []
            named = "::".join(part for part in parts if part != "(anonymous)")
            if not definition or named == expected or named.startswith(expected + "::"):
                continue
            if not named and parts:
                continue  # in the file's own anonymous namespace
            problems.append(f"{path}:{line}: {owner}/ defines {name} in {named or 'the global namespace'},"
                            f" not in {expected}")
    return problems


def check(root, generated, layers, folder_namespaces=FOLDER_NAMESPACES):
    problems = []
    units = {}
    for path in source_files(root):
        unit = layers.unit_of(path)
        if unit is None:
            if path.split("/")[0] in ("scripts", "cmake", "examples"):
                continue
            problems.append(f"{path}:1: belongs to no target of cmake/layers.txt")
            continue
        units[path] = unit
        allowed = layers.allowed(unit)
        for number, written, target_unit, problem in project_includes(root, generated, layers, path):
            if problem:
                problems.append(f"{path}:{number}: {problem}")
            elif target_unit not in allowed:
                problems.append(f"{path}:{number}: {describe(unit)} may not include {written}"
                                f" of {describe(target_unit)}")
    return (problems + forward_declaration_problems(root, layers, units)
            + namespace_problems(root, units, folder_namespaces))


def direct_edges(root, generated, layers):
    """The layer table as the library code's own includes and forward declarations draw it: each target
    and the targets whose headers its files include, or whose classes they declare, directly, in the
    order of the table."""
    used = {target: set() for target in layers.folders}
    units = {}
    for path in source_files(root):
        unit = layers.unit_of(path)
        if unit is None or unit[0] != "library":
            continue
        units[path] = unit
        for _, _, target_unit, _ in project_includes(root, generated, layers, path):
            if target_unit and target_unit[0] == "library" and target_unit[1] != unit[1]:
                used[unit[1]].add(target_unit[1])
    for path, _, _, _, owners in forward_declarations(root, units):
        if units[path] not in owners:  # a class of its own target draws no edge
            used[units[path][1]] |= {name for kind, name in owners if kind == "library"}
    order = list(layers.folders)
    return {target: [t for t in order if t in used[target]] for target in order}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--generated", help="the build's folder of generated sources")
    parser.add_argument("--layers", help="the layer table (default: <root>/cmake/layers.txt)")
    parser.add_argument("--edges", action="store_true", help="print the direct edges the includes draw")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    folders, uses = read_layers(args.layers or os.path.join(root, "cmake", "layers.txt"))
    generated = args.generated if args.generated and os.path.isdir(args.generated) else None
    layers = Layers(folders, uses)
    if args.edges:
        for target, used in direct_edges(root, generated, layers).items():
            print(f"{target:<19} {folders[target]:<19} {' '.join(used)}".rstrip())
        return 0
    problems = check(root, generated, layers)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the layer table")
        return 1
    print("every include follows the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
