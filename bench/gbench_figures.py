#!/usr/bin/env python3
"""Turns Google Benchmark JSON output into @figure lines for bench/run's table.

  gbench_figures.py <results.json> <what>=<benchmark> ...

Each figure is the spread of the repetitions (real time, in the benchmark's
own unit); the JSON must hold every repetition, not the aggregates alone."""
import json
import sys

from figures import figure_line


def repetitions(path):
    with open(path) as f:
        results = json.load(f)["benchmarks"]
    found = {}
    for entry in results:
        if entry.get("run_type", "iteration") == "iteration":
            found.setdefault(entry["run_name"], ([], entry["time_unit"]))[0].append(
                entry["real_time"])
    return found


def main():
    figures = repetitions(sys.argv[1])
    for spec in sys.argv[2:]:
        what, _, name = spec.partition("=")
        values, unit = figures[name]
        print(figure_line(what, unit, values))
    return 0


if __name__ == "__main__":
    sys.exit(main())
