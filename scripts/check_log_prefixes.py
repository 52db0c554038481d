#!/usr/bin/env python3
"""Holds every log line's prefix to the code that writes it: a user's log line must grep to a function.

A call of log::Trace/Debug/Info/Warn/Error whose format string starts with a name — "Class::Method: ...",
"Function: ...", "space::Function: ...", "Class::Method() ..." — must name something the tree defines:
a class (its constructor and destructor with it) and a method of it, a function of a namespace, or a
lone class, namespace or function. "Class::%s: ..." names its method at run time; only the class is
looked up. Names are found in the project's C and C++ sources (and the generated ones, when given) by
their declarations and definitions, comments and string literals aside.

Each prefix that names nothing is reported as <file>:<line>: <reason>; the exit status is 1 when there
is any. ALLOWED lists the few fixed texts that are kept although they name no function, with the reason.

check_log_prefixes.py --root <repository> [--generated <build>/generated]
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp")
SKIPPED_FOLDERS = {".git", "build", ".cache", "node_modules", "third_party", "external", "generated"}

# Fixed texts kept as they are although their prefix names no function: a message starting with one of
# these is accepted. Each must still start some log call's text, so the list cannot outlive its texts.
ALLOWED = {
    "AssetManager::StartFileDeleteJob: ": "written by the free function StartFileDeleteJob of the manager's file",
    "SHGetFolderPathW: Failed to retrieve home directory": "names the system's home-folder look-up, not ours",
    "PNG::WriteImageRow: empty png structure": "PNG::ImageWriter::WriteRow's fixed text",
    "PNG::WriteImageFinish: empty png structure": "PNG::ImageWriter::Flush's fixed text",
    "ZEB: Unable to ": "names the file format the reader refuses",
    "ZEB: Image data decompression failed!": "names the file format the reader refuses",
    "ConfigureVideoDecoder: ": "names the decoder set-up step of VideoPlayer::Poll",
    "VideoPlayer::CanSeek: Media not open": "names the seek check of VideoPlayer::SeekTo",
    "Renderer::RenderScene: a ": "the fixed text of each renderer's check of its context's buffers",
    "ImageLoader::IssueLoadJob invalid image received": "the fixed text of a streamed image's failed load",
    "RenderBackendGL::CreateFramebuffer: failed to initialize ": "one fixed text for both framebuffer kinds",
    "TiledImageImpl::DeinterlaceSourceImage: ": "the tiled image's fixed text for its deinterlacing step",
    "TiledImageImpl::WriteJobComplete: ": "the tiled image's fixed text for its tile-writing step",
    "SWFLoader::Load Could": "the SWF loader's fixed texts",
    "SWFLoader::GetJPEGImageDef: ": "the SWF loader's fixed text for an unreadable bitmap",
    "ViewerAppImpl::RestoreState: could not parse state.json": "the fixed text of a damaged saved state",
    "Viewer::GenerateThumbnail: ": "the fixed text of a thumbnail of a position the path lacks",
    "IsEditorPathPositionValid: ": "names the check FindEditorNarrative makes as a switch",
    "ConvertNarrativeVisitor: ": "names the conversion NarrativeText makes as a switch",
    "SoundChannel::LoadChannelState: ": "the fixed text of a sound channel's unusable saved state",
}
# A level word opens a message as a plain word, not as a function's name ("Error: not a ZEB file.").
LEVEL_WORDS = {"Trace", "Debug", "Info", "Warn", "Warning", "Error", "Fatal"}

# Comments and literals to blank out (keeping line breaks), so neither declares nor calls anything.
NOISE = re.compile(r"""//[^\n]*|/\*.*?\*/|R"(\w*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'""", re.S)
LOG_CALL = re.compile(r"\blog::(?:Trace|Debug|Info|Warn|Error)\s*\(")
STRING_PIECE = re.compile(r'\s*(?:u8|L|u|U)?"((?:\\.|[^"\\\n])*)"')
# A qualified name at the start of a message, then what follows it.
NAME = r"~?[A-Za-z_]\w*"
QUALIFIED = re.compile(rf"({NAME}(?:::(?:{NAME}|%s))*)(\([^)]*\))?(:?)(?=\s|$)")
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "catch", "decltype", "alignof", "static_assert",
            "operator", "new", "delete", "throw", "noexcept", "alignas", "requires", "co_return", "co_await"}

NAMESPACE = re.compile(r"\bnamespace\s+([\w:]+)\s*\{")
CLASS_HEAD = re.compile(r"\b(?:class|struct|union)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?(?::[^;{}()]*)?\{")
ENUM_HEAD = re.compile(r"\benum\s+(?:class|struct)?\s*(\w+)")
ALIAS = re.compile(r"\busing\s+(\w+)\s*=|\btypedef\b[^;{}]*?\b(\w+)\s*;")
# Class::Method( anywhere: an out-of-line definition, or a call that proves the method is there.
SCOPED_CALL = re.compile(r"\b(\w+)::(~?\w+)\s*\(")
# A name followed by '(' after a type or a specifier: a function declared or defined at this point.
DECLARED = re.compile(r"(?:[\w>&*\]]\s+|[&*]|\bauto\s+)(~?[A-Za-z_]\w*)\s*\(")
MEMBER = re.compile(r"(?:^|[\s&*:;{}])(~?[A-Za-z_]\w*)\s*\(")


def source_files(root, extra):
    folders = [root] + [folder for folder in extra if folder]
    for top in folders:
        for directory, subfolders, files in os.walk(top):
            skipped = SKIPPED_FOLDERS if top == root else set()
            subfolders[:] = sorted(s for s in subfolders
                                   if s not in skipped and not s.startswith(".") and not s.startswith("build"))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(directory, name)


def blank_noise(text):
    return NOISE.sub(lambda match: re.sub(r"[^\n]", " ", match.group(0)), text)


def closing_brace(code, start):
    """The index of the brace closing the one at start (the end of the code when it is not closed)."""
    depth = 0
    for index in range(start, len(code)):
        if code[index] == "{":
            depth += 1
        elif code[index] == "}":
            depth -= 1
            if depth == 0:
                return index
    return len(code)


def top_level(code, start, end):
    """The parts of code[start:end] outside nested braces, with the nested parts blanked."""
    out, depth = [], 0
    for char in code[start:end]:
        if char == "}":
            depth -= 1
        out.append(char if depth == 0 or char == "\n" else " ")
        if char == "{":
            depth += 1
    return "".join(out)


class Index:
    """What the tree defines: classes with their members, namespaces with their functions, and every
    function name declared anywhere."""

    def __init__(self):
        self.members = {}  # class -> method names
        self.namespaces = {}  # namespace -> function names declared in files that open it
        self.functions = set()

    def add_file(self, code):
        opened = set()
        for match in NAMESPACE.finditer(code):
            for part in match.group(1).split("::"):
                opened.add(part)
                self.namespaces.setdefault(part, set())
        for match in CLASS_HEAD.finditer(code):
            brace = match.end() - 1
            body = top_level(code, brace + 1, closing_brace(code, brace))
            names = {name for name in MEMBER.findall(body) if name not in KEYWORDS}
            self.members.setdefault(match.group(1), set()).update(names)
        for match in ENUM_HEAD.finditer(code):
            self.members.setdefault(match.group(1), set())
        for match in ALIAS.finditer(code):
            self.members.setdefault(match.group(1) or match.group(2), set())
        for owner, method in SCOPED_CALL.findall(code):
            self.members.setdefault(owner, set()).add(method)
            if owner in self.namespaces:
                self.namespaces[owner].add(method)
        declared = {name for name in DECLARED.findall(code) if name not in KEYWORDS}
        self.functions |= declared
        for part in opened:
            self.namespaces[part] |= declared

    def knows(self, name):
        """Whether the prefix name (Owner::Method, space::Function, Owner::%s, or a lone name) is defined."""
        parts = name.split("::")
        if len(parts) == 1:
            lone = parts[0].lstrip("~")
            return lone in self.members or lone in self.namespaces or lone in self.functions
        owner, method = parts[-2], parts[-1]
        if owner in self.members:
            if method == "%s" or method.lstrip("~") == owner or method in self.members[owner]:
                return True
        if owner in self.namespaces:
            return method == "%s" or method in self.namespaces[owner]
        return False


def log_messages(code, raw):
    """(line, text of the format string) of each log call, its adjacent literals joined."""
    for match in LOG_CALL.finditer(code):
        position, pieces = match.end(), []
        while True:
            piece = STRING_PIECE.match(raw, position)
            if not piece:
                break
            pieces.append(piece.group(1))
            position = piece.end()
        if pieces:
            yield code.count("\n", 0, match.start()) + 1, "".join(pieces)


def prefix_of(message):
    """The function or class name a message starts with, or None when it starts with plain words."""
    match = QUALIFIED.match(message)
    if not match:
        return None
    name, _, colon = match.groups()
    if "::" in name:
        return name
    return name if colon and name not in LEVEL_WORDS else None


def check(root, generated=None, allowed=None):
    allowed = ALLOWED if allowed is None else allowed
    index, calls = Index(), []
    for path in source_files(root, [generated]):
        with open(path, encoding="utf-8", errors="replace") as source:
            raw = source.read()
        code = blank_noise(raw)
        index.add_file(code)
        if generated and path.startswith(os.path.abspath(generated) + os.sep):
            continue
        for line, message in log_messages(code, raw):
            name = prefix_of(message)
            if name is not None:
                calls.append((os.path.relpath(path, root), line, name, message))
    problems, used = [], set()
    for path, line, name, message in calls:
        fixed = [text for text in allowed if message.startswith(text)]
        used.update(fixed)
        if not fixed and not index.knows(name):
            problems.append(f'{path}:{line}: the log prefix "{name}" names no function or class in the tree')
    for text in sorted(set(allowed) - used):
        problems.append(f'allowed text "{text}" starts no log message')
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--generated", default=None)
    args = parser.parse_args()
    generated = os.path.abspath(args.generated) if args.generated and os.path.isdir(args.generated) else None
    problems = check(os.path.abspath(args.root), generated)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
