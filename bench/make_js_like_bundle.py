#!/usr/bin/env python3
"""Writes a minified-JavaScript-like file for the benchmarks.

Usage: make_js_like_bundle.py OUT_FILE [SIZE [SEED]]. SIZE defaults to
2,231,664 bytes, the size of the real front end's main bundle; the file is
valid JavaScript of exactly that many bytes. Deterministic, so builds repeat;
another SEED gives other text (a build's chunks differ from each other).
"""
import random
import sys

REAL_MAIN_BUNDLE_SIZE = 2_231_664

target = int(sys.argv[2]) if len(sys.argv) > 2 else REAL_MAIN_BUNDLE_SIZE
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 20240601)
words = ["state", "props", "render", "useEffect", "dispatch", "storyboard", "frame", "panel",
         "scene", "shot", "export", "invoke", "window", "document", "length", "push", "map",
         "filter", "reduce", "Promise", "resolve", "then", "catch", "async", "await", "return"]
parts = []
size = 0
n = 0
# Leaves room for the closing comment that brings the file to its exact size.
while size < target - 300:
    name = "".join(rng.choice("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_$") for _ in range(rng.randint(1, 3)))
    a, b = rng.sample(words, 2)
    num = rng.randint(0, 1 << 20)
    snippet = (f"function {name}{n}(e,t){{const n=e.{a}||t.{b};if(n.length>{num % 97})"
             f"return n.map(r=>r.{rng.choice(words)}+{num});return \"{a}-{b}-{num:x}\"}}"
             f"var {name}{n}$={{{a}:{num},{b}:\"{rng.choice(words)}\"}};")
    parts.append(snippet)
    size += len(snippet)
    n += 1
parts.append("/*" + "x" * max(0, target - size - 4) + "*/")
with open(sys.argv[1], "w") as f:
    f.write("".join(parts))
