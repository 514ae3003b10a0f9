#!/usr/bin/env python3
"""A second launch of the host against its first start.

Each run starts the host in fresh private folders (on the current X display)
and times it to the entry page's console line, as startup_memory.py does:
that is the first start. While it runs, the same program is launched again,
once on the display and once with DISPLAY and WAYLAND_DISPLAY unset, and
each of these second launches is timed from its start to its exit (status 0
expected: it hands its command line over and ends). Prints min / median /
max of each and of each run's ratio of second launch to first start.

  second_launch.py --host build-bench/host/lorivex
"""

import argparse
import shutil
import subprocess
import sys
import tempfile
import time

from figures import figure_line, ratios, spread
from startup_memory import end_session, isolated_env, start_until_ready


def second_launch_ms(host, env, timeout):
    started = time.monotonic()
    proc = subprocess.run([host, "lorivex:bench"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=timeout)
    took = (time.monotonic() - started) * 1000.0
    return took if proc.returncode == 0 else None


def one_run(host, timeout):
    """First start in ms, then a second launch with and without a display."""
    home = tempfile.mkdtemp(prefix="lorivex-bench-")
    env = isolated_env(home)
    proc, reader, first = start_until_ready([host], env, timeout)
    try:
        if first is None:
            return None
        headless = dict(env)
        headless.pop("DISPLAY", None)
        headless.pop("WAYLAND_DISPLAY", None)
        return first, second_launch_ms(host, env, timeout), second_launch_ms(host, headless, timeout)
    finally:
        end_session(proc, reader)
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=60.0)
    args = parser.parse_args()

    one_run(args.host, args.timeout)  # warms the file cache
    firsts, seconds, headless = [], [], []
    for _ in range(args.runs):
        figures = one_run(args.host, args.timeout)
        if figures is None or None in figures:
            print("a launch did not reach its page or did not end with status 0", file=sys.stderr)
            return 1
        firsts.append(figures[0])
        seconds.append(figures[1])
        headless.append(figures[2])

    rows = (("second launch (hand-over, exit)", seconds),
            ("second launch without a display", headless))
    text = lambda values, form: " / ".join(form.format(v) for v in spread(values))
    print(f"{args.runs} runs (min / median / max); first start {text(firsts, '{:.1f}')} ms")
    for label, values in rows:
        print(f"{label:<36}{text(values, '{:.1f}')} ms, ratio to the first start "
              f"{text(ratios(values, firsts), '{:.2f}')} (target <= 0.25)")
    for label, values in rows:
        print(figure_line(label, "ms", values, "first start", firsts, ratios(values, firsts), 0.25))
    return 0


if __name__ == "__main__":
    sys.exit(main())
