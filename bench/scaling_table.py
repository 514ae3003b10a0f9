#!/usr/bin/env python3
"""Prints bench/scaling's log as one Markdown table, a row per asset size.

Usage: scaling_table.py LOG SIZE...

Memory is the process tree's RSS at ready (comparable across runs, so
Chromium, measured after each pair, can stand beside the pair)."""
import re
import sys

from figures import parse

START = "start-up to page ready"
RSS = "memory of the process tree, RSS, at ready"


def main():
    log, sizes = sys.argv[1], sys.argv[2:]
    figures, embed = {}, {}
    for line in open(log):
        if line.startswith("@figure|"):
            what, _, ours, _, reference, ratio, _ = parse(line)
            figures[what] = (ours[1], reference and reference[1], ratio)
        elif match := re.match(r"built with (\S+) MB of assets: embedding took (\S+) s cold, "
                               r"(\S+) s with one file changed", line):
            embed[match[1]] = f"{match[2]} s / {match[3]} s"

    def cell(size, label, unit):
        if f"{size} MB: {label}" not in figures:
            return "–"
        ours, bare, ratio = figures[f"{size} MB: {label}"]
        text = f"{ours:.0f} / {bare:.0f}"
        chromium = figures.get(f"{size} MB: {label}, chromium")
        text += f" / {chromium[0]:.0f} {unit}" if chromium else f" / – {unit}"
        text += f" (ours {ratio[0]:.2f} / {ratio[1]:.2f} / {ratio[2]:.2f}× bare"
        return text + (f", {ours / chromium[0]:.2f}× Chromium)" if chromium else ")")

    print("| assets | start-up, ours / bare / Chromium | RSS, ours / bare / Chromium "
          "| embedding build, cold / one file changed |")
    print("|---|---|---|---|")
    for size in sizes:
        print(f"| {size} MB | {cell(size, START, 'ms')} | {cell(size, RSS, 'MiB')} "
              f"| {embed.get(size, '–')} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
