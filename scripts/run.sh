#!/usr/bin/env bash
# Builds the project and runs the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
exec build/src/model/halvo-batch "$@"
