#!/usr/bin/env python3
"""How fast each CPU of this machine runs the same fixed loop, right now.

On a virtual machine some virtual CPUs can share their physical core with
other guests and run a loop at half speed, and which ones do changes from
minute to minute. A launch whose busiest threads land there is slower for
either program, so the start-up and round-trip ratios of a run are read
beside this line. Prints, per CPU this process may use, the median time of a
few short pinned loops, and the slowest against the fastest.

  cpu_speeds.py [--rounds N]
"""

import argparse
import os
import statistics
import time

LOOP = 200_000


def loop_ms():
    start = time.perf_counter()
    total = 0
    for i in range(LOOP):
        total += i * i
    return (time.perf_counter() - start) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    allowed = sorted(os.sched_getaffinity(0))
    times = {cpu: [] for cpu in allowed}
    try:
        # Rounds across all CPUs, so a change of speed during the
        # measurement shows on every CPU alike.
        for _ in range(args.rounds):
            for cpu in allowed:
                os.sched_setaffinity(0, {cpu})
                times[cpu].append(loop_ms())
    finally:
        os.sched_setaffinity(0, set(allowed))
    medians = {cpu: statistics.median(ms) for cpu, ms in times.items()}
    fastest = min(medians.values())
    cells = " ".join(f"cpu{cpu} {ms:.1f}" for cpu, ms in medians.items())
    slow = [cpu for cpu, ms in medians.items() if ms > 1.3 * fastest]
    print(f"the same loop per CPU, ms: {cells}; slowest / fastest "
          f"{max(medians.values()) / fastest:.2f}; "
          f"over 1.3x the fastest: {', '.join(f'cpu{c}' for c in slow) or 'none'}")


if __name__ == "__main__":
    main()
