#!/usr/bin/env bash
# Builds the animation benchmarks in Release and runs them: the renderer alone, then the
# animation window as it reaches the screen under Xvfb (a real X server) when xvfb-run is
# there, offscreen otherwise.
#
# Usage: bench/animation/run.sh [frames per run] [runs]
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$repo/build-bench/gui"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" -j2 orvek-animation-bench orvek-animation-window-bench >/dev/null
"$build/bench/animation/orvek-animation-bench" "$@"
echo
window="$build/bench/animation/orvek-animation-window-bench"
if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$window" "$@"
else
    QT_QPA_PLATFORM=offscreen "$window" "$@"
fi
