#!/usr/bin/env bash
# Builds the project and runs the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
if [ -x build/src/model/halvo-batch ]; then
    exec build/src/model/halvo-batch "$@"
fi
exec build/src/model/orvek-demo "$@"
