#!/usr/bin/env python3
"""Writes a ~2 MB minified-JavaScript-like file for the decode benchmark.

Usage: make_js_like_bundle.py OUT_FILE. Deterministic, so builds repeat.
"""
import random
import sys

rng = random.Random(20240601)
words = ["state", "props", "render", "useEffect", "dispatch", "storyboard", "frame", "panel",
         "scene", "shot", "export", "invoke", "window", "document", "length", "push", "map",
         "filter", "reduce", "Promise", "resolve", "then", "catch", "async", "await", "return"]
parts = []
size = 0
n = 0
while size < 2_200_000:
    name = "".join(rng.choice("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_$") for _ in range(rng.randint(1, 3)))
    a, b = rng.sample(words, 2)
    num = rng.randint(0, 1 << 20)
    snippet = (f"function {name}{n}(e,t){{const n=e.{a}||t.{b};if(n.length>{num % 97})"
             f"return n.map(r=>r.{rng.choice(words)}+{num});return \"{a}-{b}-{num:x}\"}}"
             f"var {name}{n}$={{{a}:{num},{b}:\"{rng.choice(words)}\"}};")
    parts.append(snippet)
    size += len(snippet)
    n += 1
with open(sys.argv[1], "w") as f:
    f.write("".join(parts))
