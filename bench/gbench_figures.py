#!/usr/bin/env python3
"""Turns Google Benchmark JSON output into @figure lines for bench/run's table.

  gbench_figures.py <results.json> <what>=<benchmark>[:<reference benchmark>:<target>:<its label>] ...

Each figure is the median of the repetitions (real time, in the benchmark's
own unit); with a reference benchmark it also gets the ratio of the two."""
import json
import sys


def medians(path):
    with open(path) as f:
        results = json.load(f)["benchmarks"]
    found = {}
    for entry in results:
        if entry.get("aggregate_name") == "median":
            found[entry["run_name"]] = (entry["real_time"], entry["time_unit"])
    if not found:  # a single repetition reports no aggregates
        for entry in results:
            found.setdefault(entry["run_name"], (entry["real_time"], entry["time_unit"]))
    return found


def main():
    figures = medians(sys.argv[1])
    for spec in sys.argv[2:]:
        what, _, rest = spec.partition("=")
        name, *reference = rest.split(":")
        value, unit = figures[name]
        if reference:
            ref_name, target, label = reference
            ref_value, _ = figures[ref_name]
            print(f"@figure|{what}|{value:.4g}|{unit}|{label}|{ref_value:.4g}|"
                  f"{value / ref_value:.4g}|{target}")
        else:
            print(f"@figure|{what}|{value:.4g}|{unit}|-|-|-|-")
    return 0


if __name__ == "__main__":
    sys.exit(main())
