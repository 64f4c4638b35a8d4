#!/usr/bin/env bash
# Checks the layers (includes and CMake links), builds the project and runs every test;
# with --sanitize, also builds the Qt-free core with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs its tests, then runs each fuzzer of
# scripts/fuzz.sh for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/check-layers.py # before the build: an include or link across the layers fails at once
./scripts/build.sh
ctest --test-dir build --no-tests=error --output-on-failure -j2
if [ "${1:-}" = "--sanitize" ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEK_CORE_ONLY=ON -DORVEK_SANITIZE=ON >/dev/null
    cmake --build build-asan
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-asan --no-tests=error --output-on-failure -j2
    # A long run of the model under the sanitizers gives the Release run's summary, byte for byte.
    ASAN_OPTIONS=detect_leaks=1 build-asan/src/model/halvo-batch --until 10000000 --json >build-asan/summary-1e7.json
    build/src/model/halvo-batch --until 10000000 --json >build/summary-1e7.json
    cmp build/summary-1e7.json build-asan/summary-1e7.json
    # A minute of each fuzzer (the settings-file loader, the message field reader): any input
    # that crashes, hangs or breaks a fuzzer's rules fails the run.
    ./scripts/fuzz.sh 60
fi
