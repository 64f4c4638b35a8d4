#!/usr/bin/env bash
# Builds the project and runs the program: the ship lock model in its main window, or,
# on a machine without a display, the same model headless (halvo-batch).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
exec build/src/model/halvo "$@"
