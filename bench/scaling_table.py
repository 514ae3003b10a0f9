#!/usr/bin/env python3
"""Prints bench/scaling's log as one Markdown table, a row per asset size.

Usage: scaling_table.py LOG SIZE...
"""
import re
import sys


def main():
    log, sizes = sys.argv[1], sys.argv[2:]
    figures, embed = {}, {}
    for line in open(log):
        if line.startswith("@figure|"):
            what, ours, _, _, reference, ratio = line.rstrip("\n").split("|")[1:7]
            figures[what] = (float(ours), None if reference == "-" else float(reference),
                             None if ratio == "-" else float(ratio))
        elif match := re.match(r"built with (\S+) MB of assets: embedding took (\S+) s", line):
            embed[match[1]] = match[2]

    def cell(size, label, unit):
        if f"{size} MB: {label}" not in figures:
            return "–"
        ours, bare, ratio = figures[f"{size} MB: {label}"]
        text = f"{ours:.0f} / {bare:.0f}"
        chromium = figures.get(f"{size} MB: {label}, chromium")
        text += f" / {chromium[0]:.0f} {unit}" if chromium else f" / – {unit}"
        text += f" (ours {ratio:.2f}× bare"
        return text + (f", {ours / chromium[0]:.2f}× Chromium)" if chromium else ")")

    print("| assets | start-up, ours / bare / Chromium | PSS, ours / bare / Chromium "
          "| embedding build |")
    print("|---|---|---|---|")
    for size in sizes:
        print(f"| {size} MB | {cell(size, 'start-up to page ready', 'ms')} "
              f"| {cell(size, 'memory of the process tree (PSS)', 'MiB')} "
              f"| {embed.get(size, '–')} s |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
