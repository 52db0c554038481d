#!/usr/bin/env python3
"""Writes the sample's vector graphic, a small SWF file (one frame, 400 x 300 pixels): a sky-blue
panel, a yellow sun drawn with curves and a green hill with a curved top. Every byte is written
here; no outside material."""
import math, struct, sys

TWIPS = 20

class Bits:
    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0
    def ub(self, value, bits):
        for i in range(bits - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc, self.n = 0, 0
    def sb(self, value, bits):
        self.ub(value & ((1 << bits) - 1), bits)
    def align(self):
        if self.n:
            self.ub(0, 8 - self.n)
        return bytes(self.out)

def signed_bits(*values):
    return max(2, max(v.bit_length() + 1 for v in values))

def rect(x0, x1, y0, y1):
    b = Bits()
    n = signed_bits(x0, x1, y0, y1)
    b.ub(n, 5)
    for v in (x0, x1, y0, y1):
        b.sb(v, n)
    return b.align()

def tag(code, body):
    if len(body) < 63:
        return struct.pack("<H", code << 6 | len(body)) + body
    return struct.pack("<HI", code << 6 | 0x3F, len(body)) + body

def shape(shape_id, colour, start, edges):
    """One filled outline: `start` (x, y) in pixels, then edges ('L', x, y) or ('C', cx, cy, x, y)
    to absolute points, closing where it began; the fill lies on the right of the direction drawn."""
    points = [start] + [e[-2:] for e in edges]
    points += [e[1:3] for e in edges if e[0] == "C"]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    body = struct.pack("<H", shape_id)
    body += rect(int(min(xs) * TWIPS), int(max(xs) * TWIPS), int(min(ys) * TWIPS), int(max(ys) * TWIPS))
    body += bytes([1, 0x00]) + bytes(colour)  # one solid fill
    body += bytes([0])                         # no line styles
    b = Bits()
    b.ub(1, 4)  # fill index bits
    b.ub(0, 4)  # line index bits
    x, y = round(start[0] * TWIPS), round(start[1] * TWIPS)
    n = signed_bits(x, y)
    b.ub(0, 1); b.ub(0b00101, 5)  # style change: fill style 1 and a move
    b.ub(n, 5); b.sb(x, n); b.sb(y, n)
    b.ub(1, 1)
    for e in edges:
        if e[0] == "L":
            tx, ty = round(e[1] * TWIPS), round(e[2] * TWIPS)
            dx, dy = tx - x, ty - y
            n = signed_bits(dx, dy)
            b.ub(1, 1); b.ub(1, 1); b.ub(n - 2, 4); b.ub(1, 1); b.sb(dx, n); b.sb(dy, n)
            x, y = tx, ty
        else:
            cx, cy = round(e[1] * TWIPS), round(e[2] * TWIPS)
            tx, ty = round(e[3] * TWIPS), round(e[4] * TWIPS)
            d = (cx - x, cy - y, tx - cx, ty - cy)
            n = signed_bits(*d)
            b.ub(1, 1); b.ub(0, 1); b.ub(n - 2, 4)
            for v in d:
                b.sb(v, n)
            x, y = tx, ty
    b.ub(0, 6)  # end of shape
    return tag(2, body + b.align())

def circle(cx, cy, r, segments=8):
    step = 2 * math.pi / segments
    edges = []
    for i in range(1, segments + 1):
        a0, a1 = (i - 1) * step, i * step
        mid = (a0 + a1) / 2
        k = r / math.cos(step / 2)
        edges.append(("C", cx + k * math.cos(mid), cy + k * math.sin(mid), cx + r * math.cos(a1), cy + r * math.sin(a1)))
    return (cx + r, cy), edges

def place(character, depth):
    return tag(26, struct.pack("<BHH", 0x02, depth, character))

def main(path):
    sun_start, sun_edges = circle(300, 90, 50)
    tags = b"".join([
        shape(1, (0x5D, 0xA9, 0xE9), (0, 0), [("L", 400, 0), ("L", 400, 300), ("L", 0, 300), ("L", 0, 0)]),
        shape(2, (0xFF, 0xC9, 0x3C), sun_start, sun_edges),
        shape(3, (0x3B, 0xA5, 0x5C), (0, 220),
              [("C", 200, 120, 400, 220), ("L", 400, 300), ("L", 0, 300), ("L", 0, 220)]),
        place(1, 1), place(2, 2), place(3, 3),
        tag(1, b""),  # show frame
        tag(0, b""),  # end
    ])
    body = rect(0, 400 * TWIPS, 0, 300 * TWIPS) + struct.pack("<HH", 24 << 8, 1) + tags
    data = b"FWS" + bytes([6]) + struct.pack("<I", 8 + len(body)) + body
    with open(path, "wb") as f:
        f.write(data)

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "sample.swf")
