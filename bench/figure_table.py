#!/usr/bin/env python3
"""Prints the @figure lines found in a benchmark log as one table."""
import sys


def main():
    rows = [line.rstrip("\n").split("|")[1:] for line in open(sys.argv[1])
            if line.startswith("@figure|")]
    header = ["figure", "ours", "reference", "ratio", "target", ""]
    table = [header]
    for what, ours, unit, ref_name, ref, ratio, target in rows:
        verdict = ""
        if ratio != "-" and target != "-":
            verdict = "met" if float(ratio) <= float(target) else "NOT MET"
        reference = "-" if ref_name == "-" else f"{ref} {unit} ({ref_name})"
        table.append([what, f"{ours} {unit}", reference, ratio,
                      "-" if target == "-" else f"<= {target}", verdict])
    widths = [max(len(row[i]) for row in table) for i in range(len(header))]
    for row in table:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
