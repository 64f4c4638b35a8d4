#!/usr/bin/env bash
# Fuzzes each target of TARGETS below for the given number of seconds (default 60) each:
# builds the core with clang, libFuzzer and the sanitizers into build-fuzz/, runs every
# fuzzer over a copy of its committed seed corpus, prints how many inputs it ran, and fails
# at the first crash, hang, leak or broken invariant (the input is then kept in build-fuzz/
# as crash-*/timeout-*). Further arguments name the corpora of the targets to run (default:
# all), e.g. `scripts/fuzz.sh 30 msgstring`.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true

# One line per target: the executable (a target of fuzz/CMakeLists.txt), its seed corpus
# (fuzz/corpus/<name>/) and the longest input it is given. Inputs grow to that length from
# the start (-len_control=0): left to grow slowly, a minute's inputs stay far below the
# bounds the targets guard (the seeds also hold inputs at those bounds).
TARGETS=(
    "settings_loader_fuzzer settings 65536"
    "msg_string_fuzzer msgstring 4096" # a received message is at most 2047 bytes
    "server_receive_fuzzer receive 65536"
    "replication_report_fuzzer report 65536"
)

selected=()
corpora=()
for entry in "${TARGETS[@]}"; do
    read -r _ corpusName _ <<<"$entry"
    corpora+=("$corpusName")
    if [ "$#" -eq 0 ] || [[ " $* " == *" $corpusName "* ]]; then selected+=("$entry"); fi
done
if [ "${#selected[@]}" -ne "${#corpora[@]}" ] && [ "${#selected[@]}" -ne "$#" ]; then
    echo "fuzz.sh: unknown corpus in: $*; the corpora are: ${corpora[*]}" >&2
    exit 1
fi

if ! dpkg-query -W -f='${Status}' clang 2>/dev/null | grep -q "install ok installed"; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends clang
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEK_CORE_ONLY=ON -DORVEK_FUZZ=ON >/dev/null
executables=()
for entry in "${selected[@]}"; do
    read -r executable _ <<<"$entry"
    executables+=("$executable")
done
cmake --build build-fuzz --target "${executables[@]}" -j2

# Files a target writes are written and synced once per input: a memory-backed folder keeps that cheap.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

for entry in "${selected[@]}"; do
    read -r executable corpusName maxLength <<<"$entry"
    corpus=build-fuzz/corpus/$corpusName
    mkdir -p "$corpus"
    cp fuzz/corpus/"$corpusName"/* "$corpus"/

    log=build-fuzz/$corpusName-fuzz.log
    status=0
    (cd build-fuzz && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ./fuzz/"$executable" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -max_len="$maxLength" -len_control=0 -print_final_stats=1 corpus/"$corpusName") >"$log" 2>&1 || status=$?

    runs=$(grep -Eo 'Done [0-9]+ runs' "$log" | tail -1 || true)
    if [ "$status" -ne 0 ] || [ -z "$runs" ]; then
        tail -n 60 "$log"
        echo "fuzz.sh: the fuzzer $executable failed (exit $status); see $log" >&2
        exit 1
    fi
    echo "fuzz.sh: $runs in ${seconds} s, no crash ($executable; log: $log)"
done
