#!/usr/bin/env python3
"""Independent SipHash-c-d (64- and 128-bit output) used as a test oracle.

Reads lines "c d k0 k1 width hexmessage" on stdin (keys as decimal,
width 64 or 128) and prints the hash words in hex, one line per input.
"""
import sys

MASK = (1 << 64) - 1


def rotl(x, b):
    return ((x << b) | (x >> (64 - b))) & MASK


def sipround(v):
    v[0] = (v[0] + v[1]) & MASK; v[1] = rotl(v[1], 13); v[1] ^= v[0]; v[0] = rotl(v[0], 32)
    v[2] = (v[2] + v[3]) & MASK; v[3] = rotl(v[3], 16); v[3] ^= v[2]
    v[0] = (v[0] + v[3]) & MASK; v[3] = rotl(v[3], 21); v[3] ^= v[0]
    v[2] = (v[2] + v[1]) & MASK; v[1] = rotl(v[1], 17); v[1] ^= v[2]; v[2] = rotl(v[2], 32)


def siphash(c, d, k0, k1, msg, width):
    v = [k0 ^ 0x736F6D6570736575, k1 ^ 0x646F72616E646F6D,
         k0 ^ 0x6C7967656E657261, k1 ^ 0x7465646279746573]
    if width == 128:
        v[1] ^= 0xEE
    padded = msg + b"\x00" * (7 - len(msg) % 8)
    padded += bytes([len(msg) & 0xFF])
    for i in range(0, len(padded), 8):
        m = int.from_bytes(padded[i:i + 8], "little")
        v[3] ^= m
        for _ in range(c):
            sipround(v)
        v[0] ^= m
    v[2] ^= 0xEE if width == 128 else 0xFF
    for _ in range(d):
        sipround(v)
    out = [v[0] ^ v[1] ^ v[2] ^ v[3]]
    if width == 128:
        v[1] ^= 0xDD
        for _ in range(d):
            sipround(v)
        out.append(v[0] ^ v[1] ^ v[2] ^ v[3])
    return out


for line in sys.stdin:
    c, d, k0, k1, width, hexmsg = (line.split() + [""])[:6]
    words = siphash(int(c), int(d), int(k0), int(k1), bytes.fromhex(hexmsg), int(width))
    print(" ".join("%016x" % w for w in words))
