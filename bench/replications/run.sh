#!/usr/bin/env bash
# Replications per minute of halvo-batch with --jobs 2 against --jobs 1: the same batch of
# replications run several times each way; prints the median wall times, the replications
# per minute and the speed-up, and checks that both ways give the same report (exit code 1
# when they differ: the replications must not depend on how many run at a time).
#
# Usage: bench/replications/run.sh [path of halvo-batch]
#   (default: build/src/model/halvo-batch of the repository)
#   REPLICATIONS=40 UNTIL=1000000 REPETITIONS=5 JOBS=2 bench/replications/run.sh
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
batch="${1:-$repo/build/src/model/halvo-batch}"
replications="${REPLICATIONS:-40}"
until_time="${UNTIL:-1000000}"
repetitions="${REPETITIONS:-5}"
jobs="${JOBS:-2}"

[[ -x "$batch" ]] || { echo "halvo-batch not found at $batch (give its path as the argument)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs the batch with the jobs given, its report to the file given; prints the wall time in
# seconds.
timed() {
    local jobs="$1" output="$2"
    local start=$EPOCHREALTIME
    "$batch" --quiet --until "$until_time" --replications "$replications" --jobs "$jobs" >"$output" ||
        { echo "failed: --jobs $jobs" >&2; return 1; }
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

one=() many=()
for ((r = 1; r <= repetitions; r++)); do
    one+=("$(timed 1 "$work/one$r.txt")") || exit 2
    many+=("$(timed "$jobs" "$work/many$r.txt")") || exit 2
done
cmp -s "$work/one1.txt" "$work/many1.txt" || { echo "the reports differ between --jobs 1 and --jobs $jobs" >&2; exit 1; }

one_median=$(median "${one[@]}")
many_median=$(median "${many[@]}")
echo "halvo-batch: $replications replications until $until_time, $repetitions times each way ($(nproc) processors)"
awk -v n="$replications" -v a="$one_median" -v b="$many_median" -v j="$jobs" 'BEGIN {
    printf "  --jobs 1: median %.3f s, %.0f replications per minute\n", a, 60 * n / a
    printf "  --jobs %d: median %.3f s, %.0f replications per minute\n", j, b, 60 * n / b
    printf "  speed-up: %.2f\n", a / b
}'
