#!/usr/bin/env bash
# Builds the customers benchmark in Release and runs, in turn and several times each, the
# M/M/1 queue written as the guide teaches (FinishAndDestroy), the same model whose
# customers' Process returns, and the SimPy 2 peer; prints the median processor times and
# their ratios, and checks that all three served the same customers with the same results
# (exit code 1 when they differ).
#
# Usage: bench/customers/run.sh [repetitions] [customers]   (default: 5 runs of 1,000,000)
#   PYTHON names the interpreter that has SimPy 2 (default: the system's /usr/bin/python3)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$repo/build-bench/customers"
repetitions="${1:-5}"
customers="${2:-1000000}"
python="${PYTHON:-/usr/bin/python3}"
peer="$repo/bench/peers/customers_simpy.py"

"$python" -c "import SimPy.Simulation" 2>/dev/null || { echo "$python cannot import SimPy 2" >&2; exit 2; }
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEK_CORE_ONLY=ON >/dev/null
ninja -C "$build" -j2 orvek-customers-bench >/dev/null
bench="$build/bench/customers/orvek-customers-bench"

field() { awk -v key="$1:" '$1 == key { print $2 }' <<<"$2"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

guide_times=() return_times=() simpy_times=()
for ((r = 1; r <= repetitions; r++)); do
    guide=$("$bench" "$customers")
    returning=$("$bench" --return "$customers")
    simpy=$("$python" "$peer" "$customers")
    guide_times+=("$(field processor_seconds "$guide")")
    return_times+=("$(field processor_seconds "$returning")")
    simpy_times+=("$(field processor_seconds "$simpy")")
    echo "run $r: FinishAndDestroy ${guide_times[-1]} s, return ${return_times[-1]} s, SimPy ${simpy_times[-1]} s" >&2
done

g=$(median "${guide_times[@]}")
p=$(median "${return_times[@]}")
s=$(median "${simpy_times[@]}")
echo
echo "M/M/1, one process per customer, $customers customers: median processor seconds of $repetitions runs" \
    "(load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-32s %9s %14s\n' "" "seconds" "SimPy / this"
printf '%-32s %9.3f %14.1f\n' "Orvek, FinishAndDestroy (guide)" "$g" "$(awk -v a="$s" -v b="$g" 'BEGIN { print a / b }')"
printf '%-32s %9.3f %14.1f\n' "Orvek, Process returns" "$p" "$(awk -v a="$s" -v b="$p" 'BEGIN { print a / b }')"
printf '%-32s %9.3f\n' "SimPy 2" "$s"
awk -v g="$g" -v p="$p" 'BEGIN { printf "FinishAndDestroy / return: %.2f\n", g / p }'

# The three must agree: the same customers served, the same waits, use and last departure.
status=0
for key in served mean_wait utilisation clock; do
    a=$(field "$key" "$guide") b=$(field "$key" "$returning") c=$(field "$key" "$simpy")
    if ! awk -v a="$a" -v b="$b" -v c="$c" 'function near(x, y) { d = x - y; if (d < 0) d = -d; return d <= 1e-9 * (x < 0 ? -x : x) }
        BEGIN { exit !(a == b && near(a, c)) }'; then
        echo "$key differs: FinishAndDestroy $a, return $b, SimPy $c"
        status=1
    fi
done
[[ $status == 0 ]] && echo "results: the same (served, mean wait, utilisation, clock; SimPy to a relative 1e-9)"
exit $status
