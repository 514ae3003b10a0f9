#!/usr/bin/env python3
"""Start-up time and resident memory of the host against the bare reference.

Runs the programs in rounds (on the current X display), each once per round
in an order that turns from round to round, times each launch to the entry
page's console line "lorivex: entry page ready", then lets the page settle
and sums PSS and RSS over the program and every process below it (the WebKit
web and network processes). Prints medians, the min / median / max of the
rounds' host-to-reference ratios and the targets (start-up at most the
reference's, memory at most 10 MiB above it). The reference runs its web
process in WebKit's sandbox as the host does; the same program without the
sandbox is shown alongside, and with --chromium Chromium in app mode (fresh
profile each launch) serving the same pages from loopback.

  startup_memory.py --host build-bench/host/lorivex \
      --reference build-bench/bench/bare_reference --pages web/dist-desktop
"""

import argparse
import http.server
import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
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


def one_run(make_argv, settle, timeout):
    home = tempfile.mkdtemp(prefix="lorivex-bench-")
    try:
        proc, reader, ready_ms = start_until_ready(make_argv(home), isolated_env(home), timeout)
        pss = rss = None
        if ready_ms is not None:
            time.sleep(settle)
            pss, rss = memory_kib(process_tree(proc.pid))
        end_session(proc, reader)
        return ready_ms, pss, rss
    finally:
        shutil.rmtree(home, ignore_errors=True)


def chromium_argv(chromium, url, home):
    """Chromium in app mode with a fresh profile, nothing sent off this machine."""
    argv = [chromium, f"--app={url}", f"--user-data-dir={os.path.join(home, 'chromium')}",
            "--window-size=1360,860", "--no-first-run", "--no-default-browser-check",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--no-pings", "--enable-logging=stderr", "--log-level=0",
            # Every name resolves to nothing, and whatever is not on loopback
            # goes to a closed loopback port.
            "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
            "--proxy-server=127.0.0.1:9"]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")  # Chromium refuses to start as root with it
    return argv


def serve_on_loopback(folder):
    """Serves the folder on 127.0.0.1 for Chromium (module scripts need http)."""
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=folder, **kwargs)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return f"http://127.0.0.1:{server.server_address[1]}/index.html"


def spread(values):
    return min(values), statistics.median(values), max(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--chromium", help="also measure this Chromium in app mode")
    parser.add_argument("--no-unsandboxed", action="store_true",
                        help="leave out the reference without WebKit's sandbox")
    parser.add_argument("--label", default="", help="put before every figure's name")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=2.0)
    parser.add_argument("--timeout", type=float, default=60.0)
    args = parser.parse_args()

    programs = {"host": lambda home: [args.host],
                "reference": lambda home: [args.reference, args.pages]}
    if not args.no_unsandboxed:
        programs["unsandboxed"] = lambda home: [args.reference, "--no-sandbox", args.pages]
    if args.chromium:
        url = serve_on_loopback(args.pages)
        programs["chromium"] = lambda home: chromium_argv(args.chromium, url, home)
    names = list(programs)
    figures = {name: {"start": [], "pss": [], "rss": []} for name in programs}
    # One untimed launch each warms the file cache for all.
    for make_argv in programs.values():
        one_run(make_argv, 0, args.timeout)
    # Load on a shared machine drifts over seconds: each round runs every
    # program once, in an order that turns each round, and the host is
    # judged by the ratios within the rounds.
    for round_index in range(args.runs):
        shift = round_index % len(names)
        for name in names[shift:] + names[:shift]:
            ready_ms, pss, rss = one_run(programs[name], args.settle, args.timeout)
            if ready_ms is None:
                print(f"{name}: the entry page did not report ready", file=sys.stderr)
                return 1
            figures[name]["start"].append(ready_ms)
            figures[name]["pss"].append(pss / 1024.0)
            figures[name]["rss"].append(rss / 1024.0)
        print(f"round {round_index + 1}: " + ", ".join(
            f"{name} {figures[name]['start'][-1]:.0f} ms {figures[name]['pss'][-1]:.1f} MiB PSS"
            for name in names), flush=True)

    rows = (("start-up to page ready", "start", "ms"),
            ("memory of the process tree (PSS)", "pss", "MiB"),
            ("memory of the process tree (RSS)", "rss", "MiB"))
    others = [name for name in names if name not in ("host", "reference")]
    print(f"{'figure (median of %d rounds)' % args.runs:<40}{'host':>9}{'reference':>11}"
          f"{'ratio min / median / max':>26}{'target':>9}"
          + "".join(f"{name:>13}{'ratio':>7}" for name in others))
    summary = []  # lines for bench/run's closing table
    for label, key, unit in rows:
        host, ref = (statistics.median(figures[name][key]) for name in ("host", "reference"))
        ratios = [h / r for h, r in zip(figures["host"][key], figures["reference"][key])]
        low, mid, high = spread(ratios)
        # Start-up at most the reference's; memory at most 10 MiB above it.
        target = 1.0 if key == "start" else (ref + 10.0) / ref
        line = (f"{label + ' ' + unit:<40}{host:>9.1f}{ref:>11.1f}"
                f"{f'{low:.2f} / {mid:.2f} / {high:.2f}':>26}{target:>9.2f}")
        for name in others:
            value = statistics.median(figures[name][key])
            line += f"{value:>13.1f}{host / value:>7.2f}"
        print(line)
        if key != "start":
            print(f"{'':<40}host - reference: {host - ref:+.1f} MiB (target <= +10 MiB)")
        summary.append(f"@figure|{args.label}{label}|{host:.4g}|{unit}|bare reference|{ref:.4g}|"
                       f"{mid:.4g}|{target:.4g}")
        for name in others:
            value = statistics.median(figures[name][key])
            summary.append(f"@figure|{args.label}{label}, {name}|{value:.4g}|{unit}|-|-|-|-")
    print("\n".join(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
