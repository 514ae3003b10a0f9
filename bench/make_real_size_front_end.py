#!/usr/bin/env python3
"""Writes a front end of the real one's size for the start-up and memory figures.

Usage: make_real_size_front_end.py OUT_DIR. Copies the entry pages of
web/dist-desktop and adds a main bundle and a style sheet of the real front
end's sizes (2,231,664 and 583,074 bytes), which both entry pages load as the
real ones do. Build the program with -DLORIVEX_FRONTEND_DIR=OUT_DIR.
"""
import os
import random
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
STAND_IN = os.path.join(HERE, "..", "web", "dist-desktop")
STYLES_SIZE = 583_074


def write_styles(path):
    rng = random.Random(20240602)
    rules, size = [], 0
    while size < STYLES_SIZE - 300:
        rule = (f".lx-{rng.randrange(1 << 20):x}{{color:#{rng.randrange(1 << 24):06x};"
                f"margin:{rng.randint(0, 32)}px {rng.randint(0, 32)}px}}")
        rules.append(rule)
        size += len(rule)
    rules.append("/*" + "x" * max(0, STYLES_SIZE - size - 4) + "*/")
    with open(path, "w") as f:
        f.write("".join(rules))


def main():
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    shutil.copytree(STAND_IN, out)
    assets = os.path.join(out, "assets")
    subprocess.run([sys.executable, os.path.join(HERE, "make_js_like_bundle.py"),
                    os.path.join(assets, "main-bench.js")], check=True)
    write_styles(os.path.join(assets, "main-bench.css"))
    loads = ('<link rel="stylesheet" href="/assets/main-bench.css" />\n'
             '    <script type="module" src="/assets/main-bench.js"></script>\n    ')
    for page in ("index.html", "admin.html"):
        path = os.path.join(out, page)
        with open(path) as f:
            html = f.read()
        if "</head>" not in html:
            sys.exit(f"{path}: no </head> to put the bundle before")
        with open(path, "w") as f:
            f.write(html.replace("</head>", loads + "</head>", 1))


if __name__ == "__main__":
    main()
