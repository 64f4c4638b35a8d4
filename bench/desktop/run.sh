#!/usr/bin/env bash
# Builds the desktop benchmark and halvo-batch in Release and runs them side by side under
# Xvfb (a real X server, so every repaint goes to the display) when xvfb-run is there,
# offscreen otherwise.
#
# Usage: bench/desktop/run.sh [simulated time per run] [runs]
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$repo/build-bench/gui"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" -j2 orvek-desktop-bench halvo-batch >/dev/null
bench="$build/bench/desktop/orvek-desktop-bench"
batch="$build/src/model/halvo-batch"
if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$batch" "$@"
else
    QT_QPA_PLATFORM=offscreen "$bench" "$batch" "$@"
fi
