#!/usr/bin/env python3
"""Start-up time and resident memory of the host against the bare reference.

Runs the two programs in pairs (on the current X display), one right after
the other and never at once, which goes first turning from pair to pair.
Each launch is timed to the entry page's console line "lorivex: entry page
ready", which both programs print alike (WebKit writes the page's console
to their output; the line comes after the page's scripts, the real-size
bundle included, have run). Memory is summed over the program and every
process below it (the WebKit web and network processes) at that moment,
and in the first --later-runs pairs again 30 s later:
  - RSS is compared across runs: it barely depends on what else runs.
  - PSS is compared only within a pair: a process's share of a library
    depends on what else maps it at the time (the same program reads ~203 or
    ~286 MiB), so only the two launches of one pair meet the same sharing.
Prints each figure's min / median / max, the pairs' ratios and the targets
(start-up at most the reference's, memory at most 10 MiB above it). The
reference runs its web process in WebKit's sandbox as the host does; with
--unsandboxed the same program without the sandbox, and with --chromium
Chromium in app mode (fresh profile each launch) serving the same pages from
loopback, run after each pair and shown alongside.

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
import subprocess
import sys
import tempfile
import threading
import time

from figures import figure_line, ratios, spread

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


def one_run(make_argv, timeout, later=None):
    """Milliseconds to the ready line, the (PSS, RSS) in KiB then, and, with
    `later` seconds, again that much later; None for a figure not taken."""
    home = tempfile.mkdtemp(prefix="lorivex-bench-")
    try:
        proc, reader, ready_ms = start_until_ready(make_argv(home), isolated_env(home), timeout)
        at_ready = after = None
        if ready_ms is not None:
            at_ready = memory_kib(process_tree(proc.pid))
            if later:
                # The output is drained meanwhile, so the program never
                # blocks on a full terminal.
                until = time.monotonic() + later
                while (left := until - time.monotonic()) > 0:
                    if select.select([reader], [], [], left)[0]:
                        try:
                            chunk = os.read(reader, 65536)
                        except OSError:
                            chunk = b""
                        if not chunk:  # the program closed it; nothing more comes
                            time.sleep(left)
                after = memory_kib(process_tree(proc.pid))
        end_session(proc, reader)
        return ready_ms, at_ready, after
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


MEMORY = (("pss", 0, "PSS"), ("rss", 1, "RSS"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--chromium", help="also measure this Chromium in app mode")
    parser.add_argument("--unsandboxed", action="store_true",
                        help="also measure the reference without WebKit's sandbox")
    parser.add_argument("--label", default="", help="put before every figure's name")
    parser.add_argument("--runs", type=int, default=20, help="pairs")
    parser.add_argument("--later-runs", type=int, default=5,
                        help="pairs whose memory is taken again 30 s after ready")
    parser.add_argument("--later", type=float, default=30.0)
    parser.add_argument("--timeout", type=float, default=120.0)
    args = parser.parse_args()

    pair = {"host": lambda home: [args.host],
            "reference": lambda home: [args.reference, args.pages]}
    extras = {}
    if args.unsandboxed:
        extras["unsandboxed"] = lambda home: [args.reference, "--no-sandbox", args.pages]
    if args.chromium:
        url = serve_on_loopback(args.pages)
        extras["chromium"] = lambda home: chromium_argv(args.chromium, url, home)
    programs = {**pair, **extras}
    # figures[name][key]: one value per launch; "later" keys only for the
    # launches that waited.
    figures = {name: {key: [] for key in ("start", "pss", "rss", "pss later", "rss later")}
               for name in programs}
    # One untimed launch each warms the file cache for all.
    for make_argv in programs.values():
        one_run(make_argv, args.timeout)
    for index in range(args.runs):
        order = ["host", "reference"] if index % 2 == 0 else ["reference", "host"]
        later = args.later if index < args.later_runs else None
        for name in order + list(extras):
            ready_ms, at_ready, after = one_run(programs[name], args.timeout, later)
            if ready_ms is None:
                print(f"{name}: the entry page did not report ready", file=sys.stderr)
                return 1
            figures[name]["start"].append(ready_ms)
            for key, slot, _ in MEMORY:
                figures[name][key].append(at_ready[slot] / 1024.0)
                if after:
                    figures[name][key + " later"].append(after[slot] / 1024.0)
        print(f"pair {index + 1} ({order[0]} first): " + ", ".join(
            f"{name} {figures[name]['start'][-1]:.0f} ms, RSS {figures[name]['rss'][-1]:.1f} MiB, "
            f"PSS {figures[name]['pss'][-1]:.1f} MiB"
            + (f" (30 s later {figures[name]['rss later'][-1]:.1f} / "
               f"{figures[name]['pss later'][-1]:.1f})" if later else "")
            for name in programs), flush=True)

    print(f"\nstart-up ends, for both programs alike, on the entry page's console line "
          f"\"{MARKER.decode()}\" (min / median / max; ratio = host / reference within each "
          f"pair)")
    summary = []  # lines for bench/run's closing table
    host, ref = figures["host"], figures["reference"]

    def report(label, key, unit, target, note=""):
        h, r = host[key], ref[key]
        if not h:
            return
        q = ratios(h, r)
        text = lambda values: " / ".join(f"{v:.1f}" for v in spread(values))
        print(f"{label}, {unit} ({len(h)} pairs){note}\n"
              f"    host {text(h)}, reference {text(r)}, ratio "
              + " / ".join(f"{v:.2f}" for v in spread(q)) + f" (target <= {target:.2f})")
        if unit == "MiB":
            print(f"    host - reference within each pair: {text([a - b for a, b in zip(h, r)])} "
                  f"MiB (target <= +10 MiB)")
        summary.append(figure_line(args.label + label, unit, h, "bare reference", r, q, target))
        for name in extras:
            summary.append(figure_line(f"{args.label}{label}, {name}", unit, figures[name][key]))

    def memory_target(key):
        # At most 10 MiB above the reference: as a ratio on its median.
        base = spread(ref[key])[1]
        return (base + 10.0) / base

    report("start-up to page ready", "start", "ms", 1.0)
    for suffix, when in (("", "at ready"), (" later", f"{args.later:.0f} s after ready")):
        if not ref["rss" + suffix]:
            continue
        report(f"memory of the process tree, RSS, {when}", "rss" + suffix, "MiB",
               memory_target("rss" + suffix), note=" (compared across runs)")
        report(f"memory of the process tree, PSS within a pair, {when}", "pss" + suffix, "MiB",
               memory_target("pss" + suffix),
               note=" (only the ratio and difference within a pair mean anything)")
    print("\n".join(summary))
    return 0


if __name__ == "__main__":
    sys.exit(main())
