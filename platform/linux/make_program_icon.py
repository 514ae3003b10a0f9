#!/usr/bin/env python3
"""Draws the program icon (program-icon.png): a dark rounded square holding a
light "L" whose corner frames a small storyboard panel. Pure Python, no
imaging library; edges are smoothed by 4x4 supersampling."""
import struct
import sys
import zlib

SIZE = 256
DARK = (20, 20, 20)
LIGHT = (236, 236, 232)
ACCENT = (242, 170, 60)


def in_rounded_square(x, y, left, top, right, bottom, radius):
    if not (left <= x < right and top <= y < bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def shape_at(x, y):
    """Colour of the topmost shape at (x, y), or None outside the icon."""
    if not in_rounded_square(x, y, 8, 8, 248, 248, 52):
        return None
    # The "L": a stem and a foot.
    if 64 <= x < 100 and 56 <= y < 200:
        return LIGHT
    if 64 <= x < 196 and 164 <= y < 200:
        return LIGHT
    # A storyboard panel in the crook of the L.
    if in_rounded_square(x, y, 120, 64, 196, 140, 10):
        if in_rounded_square(x, y, 130, 74, 186, 130, 4):
            return DARK
        return ACCENT
    return DARK


def pixel(px, py):
    samples = 4
    total = [0, 0, 0, 0]
    for sy in range(samples):
        for sx in range(samples):
            colour = shape_at(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples)
            if colour is not None:
                total[0] += colour[0]
                total[1] += colour[1]
                total[2] += colour[2]
                total[3] += 255
    n = samples * samples
    alpha = total[3] / n
    if alpha == 0:
        return (0, 0, 0, 0)
    covered = total[3] / 255
    return (round(total[0] / covered), round(total[1] / covered), round(total[2] / covered),
            round(alpha))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(out_path):
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # filter: none
        for x in range(SIZE):
            rows.extend(pixel(x, y))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(out_path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "program-icon.png")
