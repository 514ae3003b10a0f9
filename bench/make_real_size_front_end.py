#!/usr/bin/env python3
"""Writes a front end of the real one's size for the start-up and memory figures.

Usage: make_real_size_front_end.py OUT_DIR [TOTAL_MB]. Copies the entry pages
of web/dist-desktop and adds a main bundle and a style sheet of the real
front end's sizes (2,231,664 and 583,074 bytes), which both entry pages load
as the real ones do. With TOTAL_MB the assets are filled up to that many
megabytes (10^6 bytes) with further script chunks of the main bundle's size,
which the entry pages load as well, so every embedded byte is served and run
at start. The entry page marks itself ready only after every script ran.
Build the program with -DLORIVEX_FRONTEND_DIR=OUT_DIR.
"""
import os
import random
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
STAND_IN = os.path.join(HERE, "..", "web", "dist-desktop")
MAIN_BUNDLE_SIZE = 2_231_664
STYLES_SIZE = 583_074
ENTRY_SCRIPT = '<script type="module" src="/assets/desktop-entry.js"></script>'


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


def write_bundle(path, size, seed=20240601):
    subprocess.run([sys.executable, os.path.join(HERE, "make_js_like_bundle.py"), path,
                    str(size), str(seed)], check=True)


def folder_size(folder):
    return sum(os.path.getsize(os.path.join(root, name))
               for root, _, names in os.walk(folder) for name in names)


def main():
    out = sys.argv[1]
    total = int(float(sys.argv[2]) * 1_000_000) if len(sys.argv) > 2 else 0
    shutil.rmtree(out, ignore_errors=True)
    shutil.copytree(STAND_IN, out)
    assets = os.path.join(out, "assets")
    write_bundle(os.path.join(assets, "main-bench.js"), MAIN_BUNDLE_SIZE)
    write_styles(os.path.join(assets, "main-bench.css"))
    scripts = ["/assets/main-bench.js"]
    while (left := total - folder_size(out)) > 0:
        # Each chunk differs (its own seed), as a real build's chunks do.
        name = f"chunk-{len(scripts)}.js"
        write_bundle(os.path.join(assets, name), min(MAIN_BUNDLE_SIZE, max(left, 64)),
                     20240601 + len(scripts))
        scripts.append("/assets/" + name)
    # Module scripts run in document order: the entry script, which marks the
    # page ready, comes last.
    loads = '<link rel="stylesheet" href="/assets/main-bench.css" />\n    ' + "".join(
        f'<script type="module" src="{src}"></script>\n    ' for src in scripts)
    for page in ("index.html", "admin.html"):
        path = os.path.join(out, page)
        with open(path) as f:
            html = f.read()
        if ENTRY_SCRIPT not in html:
            sys.exit(f"{path}: no entry script to put the bundle before")
        with open(path, "w") as f:
            f.write(html.replace(ENTRY_SCRIPT, loads + ENTRY_SCRIPT, 1))


if __name__ == "__main__":
    main()
