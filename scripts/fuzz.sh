#!/usr/bin/env bash
# Fuzzes the settings-file loader for the given number of seconds (default 60): builds the
# core with clang, libFuzzer and the sanitizers into build-fuzz/, runs the fuzzer over a copy
# of the committed seed corpus, prints how many inputs it ran, and fails on any crash, hang,
# leak or broken invariant (the input is then kept in build-fuzz/ as crash-*/timeout-*).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

if ! dpkg-query -W -f='${Status}' clang 2>/dev/null | grep -q "install ok installed"; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends clang
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEK_CORE_ONLY=ON -DORVEK_FUZZ=ON >/dev/null
cmake --build build-fuzz --target settings_loader_fuzzer -j2

corpus=build-fuzz/corpus/settings
mkdir -p "$corpus"
cp fuzz/corpus/settings/* "$corpus"/
# The saved files are written and synced once per input: a memory-backed folder keeps that cheap.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

log=build-fuzz/settings-fuzz.log
status=0
(cd build-fuzz && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ./fuzz/settings_loader_fuzzer -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 corpus/settings) >"$log" 2>&1 || status=$?

runs=$(grep -Eo 'Done [0-9]+ runs' "$log" | tail -1 || true)
if [ "$status" -ne 0 ] || [ -z "$runs" ]; then
    tail -n 60 "$log"
    echo "fuzz.sh: the settings loader fuzzer failed (exit $status); see $log" >&2
    exit 1
fi
echo "fuzz.sh: $runs in ${seconds} s, no crash (log: $log)"
