#!/usr/bin/env python3
"""Writes a C++ source holding a font file as an aligned byte array: embed_default_font.py <font> <out.cpp>."""
import sys


def main():
    font_path, out_path = sys.argv[1], sys.argv[2]
    with open(font_path, "rb") as font:
        data = font.read()
    lines = []
    for start in range(0, len(data), 24):
        lines.append(",".join(str(b) for b in data[start:start + 24]) + ",")
    text = (
        "// Generated from %s by text/fonts/embed_default_font.py; do not edit.\n"
        '#include "text/fonts/DefaultFontData.h"\n\n'
        "namespace talvo::text {\n\n"
        "alignas(32) extern const uint8_t kDefaultFontData[] = {\n%s\n};\n"
        "extern const std::size_t kDefaultFontSize = %d;\n\n"
        "}  // namespace talvo::text\n" % (font_path, "\n".join(lines), len(data))
    )
    with open(out_path, "w") as out:
        out.write(text)


if __name__ == "__main__":
    main()
