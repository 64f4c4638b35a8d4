#!/usr/bin/env bash
# Runs the ship-lock model in halvo-batch and in the SimPy 2 peer with the same horizon,
# several times each, prints the median wall times and their ratio, and checks that both
# produced the same statistics (exit code 1 when they differ).
#
# Usage: bench/shiplock/run.sh [path of halvo-batch]
#   (default: build/src/model/halvo-batch of the repository)
#   UNTIL=1000000 REPETITIONS=3 bench/shiplock/run.sh    (a quicker run)
#   PYTHON names the interpreter that has SimPy 2 (default: the system's /usr/bin/python3)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
batch="${1:-$repo/build/src/model/halvo-batch}"
until_time="${UNTIL:-10000000}"
repetitions="${REPETITIONS:-5}"
python="${PYTHON:-/usr/bin/python3}"
peer="$repo/bench/peers/shiplock_simpy.py"

[[ -x "$batch" ]] || { echo "halvo-batch not found at $batch (give its path as the argument)" >&2; exit 2; }
"$python" -c "import SimPy.Simulation" 2>/dev/null || { echo "$python cannot import SimPy 2" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs the command given, its output to the file given first; prints the wall time in seconds.
timed() {
    local output="$1"
    shift
    local start=$EPOCHREALTIME
    "$@" >"$output" || { echo "failed: $*" >&2; return 1; }
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

orvek_times=() simpy_times=()
for ((r = 1; r <= repetitions; r++)); do
    seconds=$(timed "$work/orvek$r.json" "$batch" --until "$until_time" --json) || exit 2
    orvek_times+=("$seconds")
    seconds=$(timed "$work/simpy$r.json" "$python" "$peer" --until "$until_time" --json) || exit 2
    simpy_times+=("$seconds")
    echo "run $r: halvo-batch ${orvek_times[-1]} s, SimPy ${simpy_times[-1]} s" >&2
done

orvek=$(median "${orvek_times[@]}")
simpy=$(median "${simpy_times[@]}")
echo
echo "Ship lock up to $until_time, median of $repetitions runs (wall time)"
printf '%-12s %10s s\n' "halvo-batch" "$orvek" "SimPy 2" "$simpy"
awk -v o="$orvek" -v s="$simpy" 'BEGIN { r = s / o; printf "ratio        %10.1f (target: at least 15) %s\n", r, (r >= 15 ? "met" : "missed") }'

# Every run must give the same summary; comparing the first of each side covers it when
# each side agrees with itself.
status=0
for ((r = 2; r <= repetitions; r++)); do
    cmp -s "$work/orvek1.json" "$work/orvek$r.json" || { echo "halvo-batch run $r differs from run 1"; status=1; }
    cmp -s "$work/simpy1.json" "$work/simpy$r.json" || { echo "SimPy run $r differs from run 1"; status=1; }
done
if "$python" "$(dirname "${BASH_SOURCE[0]}")/compare_summaries.py" "$work/orvek1.json" "$work/simpy1.json"; then
    echo "statistics: the same (counts equal, real values to a relative 1e-9)"
else
    echo "statistics: DIFFERENT (listed above)"
    status=1
fi
exit $status
