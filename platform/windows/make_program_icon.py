#!/usr/bin/env python3
"""Writes the program icon: an .ico with 32-bit images of 16, 24, 32, 48, 64
and 256 pixels, a boat with two sails on a rounded blue square.

Pixels are either fully opaque or fully transparent (RGB 0), and the AND mask
matches the alpha channel. With --no-alpha every alpha byte is 0, so readers
must take transparency from the mask (used by the tests)."""
import struct
import sys

SIZES = (16, 24, 32, 48, 64, 256)
BACKGROUND = (0x2D, 0x5B, 0x88)
MAIN_SAIL = (0xFF, 0xFF, 0xFF)
FORE_SAIL = (0xCF, 0xE3, 0xF2)
HULL = (0xF2, 0xB5, 0x44)


def inside_rounded_square(x, y, margin=0.0625, radius=0.2):
    lo, hi = margin, 1 - margin
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def colour_at(x, y):
    """RGBA of the design at unit coordinates (y grows downwards)."""
    if not inside_rounded_square(x, y):
        return (0, 0, 0, 0)
    if 0.66 <= y <= 0.76:
        t = (y - 0.66) / 0.10
        left, right = 0.24 + 0.10 * t, 0.76 - 0.10 * t
        if left <= x <= right:
            return HULL + (255,)
    if inside_triangle(x, y, (0.52, 0.18), (0.52, 0.62), (0.76, 0.62)):
        return MAIN_SAIL + (255,)
    if inside_triangle(x, y, (0.47, 0.30), (0.47, 0.62), (0.28, 0.62)):
        return FORE_SAIL + (255,)
    return BACKGROUND + (255,)


def image_bytes(size, keep_alpha):
    """BITMAPINFOHEADER, bottom-up BGRA rows, then the 1-bit AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in range(size - 1, -1, -1):
        mask_row = bytearray(mask_stride)
        for col in range(size):
            r, g, b, a = colour_at((col + 0.5) / size, (row + 0.5) / size)
            colour += bytes((b, g, r, a if keep_alpha else 0))
            if a == 0:
                mask_row[col // 8] |= 0x80 >> (col % 8)
        mask += mask_row
    return header + bytes(colour) + bytes(mask)


def ico_bytes(keep_alpha):
    images = [image_bytes(size, keep_alpha) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        dim = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def main():
    args = sys.argv[1:]
    keep_alpha = "--no-alpha" not in args
    paths = [a for a in args if not a.startswith("--")]
    if len(paths) != 1:
        sys.exit("usage: make_program_icon.py [--no-alpha] OUTPUT.ico")
    with open(paths[0], "wb") as f:
        f.write(ico_bytes(keep_alpha))


if __name__ == "__main__":
    main()
