"""Prints the tag sequence an independent SWF parser (Debian's python3-yaswfp) finds in each file.

One line per file: the path, then "code,length,offset" for every tag up to and including END, where
offset is the position of the tag body (after the 8-byte header of a compressed file, inflated
bytes from the start of the body, as the viewer counts them). "ERROR <text>" when the parser fails.
"""
import sys

from yaswfp import swfparser

_found = []
_ui16 = swfparser.unpack_ui16
_ui32 = swfparser.unpack_ui32


def _file_level_tag_header():
    """True when called for a tag header of the file itself (the parser recurses into sprites)."""
    frame = sys._getframe(2)
    if frame.f_code.co_name != "_process_tags":
        return False
    depth = 0
    while frame is not None:
        depth += frame.f_code.co_name == "_process_tags"
        frame = frame.f_back
    return depth == 1


def _tag_header_ui16(src):
    position = src.tell()
    value = _ui16(src)
    if _file_level_tag_header():
        _found.append([value >> 6, value & 63, position + 2])
    return value


def _tag_header_ui32(src):
    value = _ui32(src)
    if _file_level_tag_header():
        _found[-1][1] = value
        _found[-1][2] += 4
    return value


swfparser.unpack_ui16 = _tag_header_ui16
swfparser.unpack_ui32 = _tag_header_ui32

for path in sys.argv[1:]:
    del _found[:]
    try:
        with open(path, "rb") as fh:
            swfparser.SWFParser(fh)
        print(path, " ".join("%d,%d,%d" % tuple(t) for t in _found))
    except Exception as error:  # the parser's own limits: reported, not compared
        print(path, "ERROR", type(error).__name__)
