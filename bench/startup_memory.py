#!/usr/bin/env python3
"""Start-up time and resident memory of the host against the bare reference.

Runs each program several times in turn (on the current X display), times
each launch to the entry page's console line "lorivex: entry page ready",
then lets the page settle and sums PSS and RSS over the program and every
process below it (the WebKit web and network processes). Prints medians and
the host-to-reference ratios. The reference runs its web process in WebKit's
sandbox as the host does; the same program without the sandbox is shown
alongside.

  startup_memory.py --host build-bench/host/lorivex \
      --reference build-bench/bench/bare_reference --pages web/dist-desktop
"""

import argparse
import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MARKER = b"lorivex: entry page ready"


def children_of():
    tree = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # The parent id follows the closing parenthesis of the command name.
        ppid = int(stat[stat.rindex(b")") + 2 :].split()[1])
        tree.setdefault(ppid, []).append(int(name))
    return tree


def process_tree(root):
    tree = children_of()
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(tree.get(pid, []))
    return out


def memory_kib(pids):
    pss = rss = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
        except OSError:
            pass
    return pss, rss


def isolated_env(home):
    env = dict(os.environ)
    for key, sub in (("HOME", ""), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                     ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"),
                     ("XDG_RUNTIME_DIR", "run")):
        path = os.path.join(home, sub)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[key] = path
    env["LORIVEX_LOG_CONSOLE"] = "1"
    return env


def start_until_ready(argv, env, timeout):
    """Starts `argv` in a session of its own and waits for the entry page's
    ready line. Returns the process, its terminal and the milliseconds to the
    line (None when it never came)."""
    # Page console lines arrive on the error output. A terminal, not a
    # pipe: the web process would buffer them until it ends.
    reader, writer = pty.openpty()
    started = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=writer, stderr=writer, start_new_session=True)
    os.close(writer)
    seen = b""
    while MARKER not in seen:
        left = timeout - (time.monotonic() - started)
        if left <= 0 or proc.poll() is not None:
            return proc, reader, None
        if select.select([reader], [], [], left)[0]:
            try:
                chunk = os.read(reader, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                return proc, reader, None
            seen += chunk
    return proc, reader, (time.monotonic() - started) * 1000.0


def end_session(proc, reader):
    # The whole session was started here; end it by its group id.
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    os.close(reader)


def one_run(argv, settle, timeout):
    home = tempfile.mkdtemp(prefix="lorivex-bench-")
    try:
        proc, reader, ready_ms = start_until_ready(argv, isolated_env(home), timeout)
        pss = rss = None
        if ready_ms is not None:
            time.sleep(settle)
            pss, rss = memory_kib(process_tree(proc.pid))
        end_session(proc, reader)
        return ready_ms, pss, rss
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=2.0)
    parser.add_argument("--timeout", type=float, default=60.0)
    args = parser.parse_args()

    programs = {"host": [args.host], "reference": [args.reference, args.pages],
                "unsandboxed": [args.reference, "--no-sandbox", args.pages]}
    figures = {name: {"start": [], "pss": [], "rss": []} for name in programs}
    # One untimed launch each warms the file cache for both.
    for argv in programs.values():
        one_run(argv, 0, args.timeout)
    for _ in range(args.runs):
        for name, argv in programs.items():
            ready_ms, pss, rss = one_run(argv, args.settle, args.timeout)
            if ready_ms is None:
                print(f"{name}: the entry page did not report ready", file=sys.stderr)
                return 1
            figures[name]["start"].append(ready_ms)
            figures[name]["pss"].append(pss / 1024.0)
            figures[name]["rss"].append(rss / 1024.0)

    rows = (("start-up to page ready", "start", "ms"), ("memory of the process tree (PSS)", "pss",
            "MiB"), ("memory of the process tree (RSS)", "rss", "MiB"))
    print(f"{'figure (median of %d)' % args.runs:<36}{'host':>10}{'reference':>11}{'ratio':>7}"
          f"{'unsandboxed':>13}{'ratio':>7}")
    summary = []  # lines for bench/run's closing table
    for label, key, unit in rows:
        host, ref, bare = (statistics.median(figures[name][key]) for name in programs)
        print(f"{label + ' ' + unit:<36}{host:>10.1f}{ref:>11.1f}{host / ref:>7.2f}"
              f"{bare:>13.1f}{host / bare:>7.2f}")
        summary.append(f"@figure|{label}|{host:.4g}|{unit}|bare reference|{ref:.4g}|"
                       f"{host / ref:.4g}|1.1")
    print("\n".join(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
