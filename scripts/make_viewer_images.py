#!/usr/bin/env python3
"""Draws the viewer's own images (the loading spinner and the video buttons) into
viewer/resources/images. Run it again after changing a shape; the PNGs are kept in the repository
so that a build needs nothing but CMake. Shapes are drawn with 4x4 supersampling."""
import math
import os
import struct
import sys
import zlib

SS = 4


def png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) floats in [0, 1], sampled SS x SS times per pixel."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    r, g, b, a = pixel(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha > 0:
                colour = [acc[i] / acc[3] for i in range(3)]
            else:
                colour = [0, 0, 0]
            rows += bytes(int(round(max(0.0, min(1.0, c)) * 255)) for c in colour + [alpha])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
                  chunk(b"IEND", b""))


def in_triangle(px, py, a, b, c):
    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])
    d1, d2, d3 = side((px, py), a, b), side((px, py), b, c), side((px, py), c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def in_rounded_rect(px, py, x0, y0, x1, y1, r):
    cx = min(max(px, x0 + r), x1 - r)
    cy = min(max(py, y0 + r), y1 - r)
    return x0 <= px <= x1 and y0 <= py <= y1 and (px - cx) ** 2 + (py - cy) ** 2 <= r * r


CLEAR = (0, 0, 0, 0)
WHITE = (1, 1, 1, 1)


def play_triangle(px, py, cx, cy, h):
    w = h * 0.866
    return in_triangle(px, py, (cx - w / 3, cy - h / 2), (cx + 2 * w / 3, cy), (cx - w / 3, cy + h / 2))


def loading(px, py):
    # Three quarters of a ring, fading in along its length: turned, it reads as motion.
    cx = cy = 32
    d = math.hypot(px - cx, py - cy)
    if not 20 <= d <= 28:
        return CLEAR
    angle = (math.atan2(py - cy, px - cx) + math.pi) / (2 * math.pi)
    if angle > 0.75:
        return CLEAR
    return (1, 1, 1, 0.25 + 0.75 * angle / 0.75)


def youtube_style_play(px, py):
    if play_triangle(px, py, 68, 48, 36):
        return WHITE
    if in_rounded_rect(px, py, 2, 2, 134, 94, 22):
        return (0.8, 0.0, 0.0, 0.9)
    return CLEAR


def play(px, py):
    return WHITE if play_triangle(px, py, 40, 32, 30) else CLEAR


def pause(px, py):
    bars = in_rounded_rect(px, py, 26, 17, 36, 47, 2) or in_rounded_rect(px, py, 44, 17, 54, 47, 2)
    return WHITE if bars else CLEAR


def speaker(px, py):
    return in_rounded_rect(px, py, 10, 24, 22, 40, 2) or in_triangle(px, py, (14, 32), (34, 12), (34, 52))


def muted(px, py):
    if speaker(px, py):
        return WHITE
    # A cross beside the speaker.
    for (ax, ay, bx, by) in ((40, 22, 56, 42), (40, 42, 56, 22)):
        t = max(0.0, min(1.0, ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
        if math.hypot(px - (ax + t * (bx - ax)), py - (ay + t * (by - ay))) <= 2.5:
            return WHITE
    return CLEAR


def unmuted(px, py):
    if speaker(px, py):
        return WHITE
    d = math.hypot(px - 30, py - 32)
    if px > 38 and (11 <= d <= 15 or 20 <= d <= 24) and abs(py - 32) < d * 0.7:
        return WHITE
    return CLEAR


def play_center(px, py):
    if play_triangle(px, py, 95, 57, 54):
        return WHITE
    if in_rounded_rect(px, py, 2, 2, 188, 112, 20):
        return (0.0, 0.0, 0.0, 0.6)
    return CLEAR


IMAGES = {
    "loading.png": (64, 64, loading),
    "youtubestyleplay.png": (136, 96, youtube_style_play),
    "play.png": (80, 64, play),
    "pause.png": (80, 64, pause),
    "muted.png": (64, 64, muted),
    "unmuted.png": (64, 64, unmuted),
    "play_center.png": (190, 114, play_center),
}

if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "viewer", "resources",
                                                                 "images")
    os.makedirs(folder, exist_ok=True)
    for name, (w, h, draw) in IMAGES.items():
        png(os.path.join(folder, name), w, h, draw)
