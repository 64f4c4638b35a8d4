#!/usr/bin/env bash
# Builds the figure benchmark in Release and runs it under Xvfb (a real X server, so every
# repaint goes to the display) when xvfb-run is there, offscreen otherwise.
#
# Usage: bench/figures/run.sh [simulated time per run] [runs]
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$repo/build-bench/gui"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" -j2 orvek-figure-bench >/dev/null
bench="$build/bench/figures/orvek-figure-bench"
if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$@"
else
    QT_QPA_PLATFORM=offscreen "$bench" "$@"
fi
