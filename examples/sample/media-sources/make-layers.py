#!/usr/bin/env python3
"""Paints the sample's two background layers: a sky (PPM, for cjpeg) and a layer of soft clouds
(PNG with alpha). Made for this project; no outside material."""
import math, random, struct, sys, zlib

def sky(path, w=1600, h=900):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        for y in range(h):
            t = y / h
            r, g, b = int(150 + 95 * t), int(190 + 55 * t), int(235 + 15 * t)
            f.write(bytes([min(255, r), min(255, g), min(255, b)]) * w)

def clouds(path, w=1600, h=900):
    rnd = random.Random(42)
    blobs = []
    for _ in range(9):
        cx, cy = rnd.uniform(0, w), rnd.uniform(h * 0.1, h * 0.6)
        for _ in range(6):
            blobs.append((cx + rnd.uniform(-120, 120), cy + rnd.uniform(-25, 25), rnd.uniform(50, 110)))
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        row = bytearray(w * 4)
        near = [b for b in blobs if abs(b[1] - y) < b[2] * 0.55]
        for x in range(w):
            a = 0.0
            for bx, by, br in near:
                dx, dy = (x - bx) / br, (y - by) / (br * 0.55)
                d = dx * dx + dy * dy
                if d < 1.0:
                    a = max(a, (1.0 - d) ** 1.5)
            i = x * 4
            row[i:i + 4] = bytes((255, 255, 255, int(220 * a)))
        raw += row
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)

sky(sys.argv[1])
clouds(sys.argv[2])
