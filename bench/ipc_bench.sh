#!/usr/bin/env bash
# Builds and runs the command-channel benchmark under a virtual display.
# Usage: bench/ipc_bench.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target ipc_bench bare_webview
xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/ipc_bench"
