#!/usr/bin/env python3
"""Turns Google Benchmark JSON output into @figure lines for bench/run's table.

  gbench_figures.py <results.json> <what>=<benchmark> ...

Each figure is the spread of the repetitions (real time, in the benchmark's
own unit); the JSON must hold every repetition, not the aggregates alone.
A benchmark's counters (their medians) are named after the figure."""
import json
import statistics
import sys

from figures import figure_line


# The fields of a run that are not the benchmark's own counters.
NOT_COUNTERS = {"family_index", "per_family_instance_index", "repetitions", "repetition_index",
                "threads", "iterations", "real_time", "cpu_time", "bytes_per_second",
                "items_per_second"}


def repetitions(path):
    with open(path) as f:
        results = json.load(f)["benchmarks"]
    found = {}
    for entry in results:
        if entry.get("run_type", "iteration") != "iteration":
            continue
        times, _, counters = found.setdefault(entry["run_name"], ([], entry["time_unit"], {}))
        times.append(entry["real_time"])
        for key, value in entry.items():
            if key not in NOT_COUNTERS and isinstance(value, (int, float)):
                counters.setdefault(key, []).append(value)
    return found


def main():
    figures = repetitions(sys.argv[1])
    for spec in sys.argv[2:]:
        what, _, name = spec.partition("=")
        values, unit, counters = figures[name]
        named = "".join(f", {key.replace('_', ' ')} {statistics.median(counts):.4g}"
                        for key, counts in sorted(counters.items()))
        print(figure_line(what + named, unit, values))
    return 0


if __name__ == "__main__":
    sys.exit(main())
