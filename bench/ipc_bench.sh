#!/usr/bin/env bash
# Builds and runs the command-channel benchmark (it starts its own virtual
# displays).
# Usage: [IPC_ROUNDS=5] bench/ipc_bench.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target ipc_bench bare_webview
"$build/bench/ipc_bench" "${IPC_ROUNDS:-5}"
