#!/usr/bin/env python3
"""Prints the @figure lines found in a benchmark log as one table: each value
as its median with min and max, the ratio's min / median / max over the
rounds, the target and whether the median ratio meets it."""
import sys

from figures import parse


def main():
    rows = [parse(line) for line in open(sys.argv[1]) if line.startswith("@figure|")]
    header = ["figure", "ours: median (min-max)", "reference: median (min-max)",
              "ratio min / median / max", "target", ""]
    table = [header]

    def value(triple, unit):
        if triple is None:
            return "-"
        low, mid, high = triple
        return f"{mid:.4g} {unit} ({low:.4g}-{high:.4g})"

    for what, unit, ours, ref_name, ref, ratio, target in rows:
        verdict = "" if ratio is None or target is None else (
            "met" if ratio[1] <= target else "NOT MET")
        table.append([what, value(ours, unit),
                      "-" if ref_name is None else f"{value(ref, unit)}, {ref_name}",
                      "-" if ratio is None else " / ".join(f"{r:.2f}" for r in ratio),
                      "none set" if target is None else f"<= {target:.4g}", verdict])
    widths = [max(len(row[i]) for row in table) for i in range(len(header))]
    for row in table:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
