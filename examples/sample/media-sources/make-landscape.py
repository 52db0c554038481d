#!/usr/bin/env python3
"""Paints the sample's landscape picture (a sky over rolling hills and a lake) as a binary PPM on
stdout; cjpeg turns it into the JPEG. Made for this project; no outside material."""
import math
import random
import sys

W, H = 3072, 2048
random.seed(20261215)

def value_noise_1d(n, octaves, seed):
    rnd = random.Random(seed)
    result = [0.0] * n
    amp, total = 1.0, 0.0
    for o in range(octaves):
        cells = 4 * (2 ** o)
        pts = [rnd.random() for _ in range(cells + 2)]
        for x in range(n):
            t = x / n * cells
            i = int(t)
            f = t - i
            f = f * f * (3 - 2 * f)
            result[x] += amp * (pts[i] * (1 - f) + pts[i + 1] * f)
        total += amp
        amp *= 0.5
    return [v / total for v in result]

# Hill ridges, far to near: (base height as a share of H, amplitude, colour far, colour near)
ridges = [
    (0.50, 0.10, (116, 140, 170), (104, 132, 150)),
    (0.58, 0.08, (86, 128, 96), (70, 116, 76)),
    (0.66, 0.07, (74, 122, 58), (58, 104, 44)),
    (0.78, 0.06, (96, 140, 52), (72, 118, 40)),
]
profiles = [value_noise_1d(W, 6, 11 + k) for k in range(len(ridges))]
grain = random.Random(5)
lake_top, lake_bottom = int(H * 0.70), int(H * 0.80)
sun = (W * 0.72, H * 0.22, H * 0.06)

out = sys.stdout.buffer
out.write(b"P6\n%d %d\n255\n" % (W, H))
row = bytearray(W * 3)
tops = [[int(H * (b - a * p)) for p in prof] for (b, a, _, _), prof in zip(ridges, profiles)]
for y in range(H):
    sky_t = min(1.0, y / (H * 0.55))
    sky = (int(70 + 170 * sky_t), int(120 + 110 * sky_t), int(200 + 30 * sky_t))
    for x in range(W):
        r, g, b = sky
        dx, dy = x - sun[0], y - sun[1]
        d = math.sqrt(dx * dx + dy * dy)
        if d < sun[2] * 4:
            glow = max(0.0, 1 - d / (sun[2] * 4)) ** 2
            r, g, b = r + (255 - r) * glow, g + (240 - g) * glow, b + (200 - b) * glow
        for k in range(len(ridges)):
            top = tops[k][x]
            if y >= top:
                depth = min(1.0, (y - top) / (H * 0.25))
                far, near = ridges[k][2], ridges[k][3]
                r = far[0] + (near[0] - far[0]) * depth
                g = far[1] + (near[1] - far[1]) * depth
                b = far[2] + (near[2] - far[2]) * depth
        if lake_top <= y < lake_bottom and abs(x - W * 0.4) < W * 0.25 * (1 - ((y - lake_top) / (lake_bottom - lake_top) - 0.5) ** 2 * 3):
            shimmer = 0.08 * math.sin(x * 0.05 + y * 0.3)
            r, g, b = 90 + 60 * shimmer, 140 + 60 * shimmer, 190 + 40 * shimmer
        n = grain.randint(-6, 6)
        i = x * 3
        row[i] = max(0, min(255, int(r) + n))
        row[i + 1] = max(0, min(255, int(g) + n))
        row[i + 2] = max(0, min(255, int(b) + n))
    out.write(row)
