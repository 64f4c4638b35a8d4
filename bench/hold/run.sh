#!/usr/bin/env bash
# Builds the hold-model benchmark and its SystemC peer in Release, runs both for several
# numbers of processes and prints one table of medians.
#
# Usage: bench/hold/run.sh [repetitions] [activations per run]
#   PROCESS_COUNTS="10 1000" bench/hold/run.sh 3    (a quicker run)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$repo/build-bench/hold"
repetitions="${1:-5}"
activations="${2:-10000000}"
counts="${PROCESS_COUNTS:-10 1000 100000 1000000}"

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEK_CORE_ONLY=ON >/dev/null
ninja -C "$build" -j2 orvek-hold-bench systemc-hold-bench >/dev/null

orvek="$build/bench/hold/orvek-hold-bench"
systemc="$build/bench/peers/systemc-hold-bench"
export SYSTEMC_DISABLE_COPYRIGHT_MESSAGE=1

field() { awk -v key="$1:" '$1 == key { print $2 }' <<<"$2"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Either side needs about 5 KiB per process; leave room for both page tables and the rest.
available_kib=$(awk '$1 == "MemAvailable:" { print $2 }' /proc/meminfo)

rows=()
notes=()
for n in $counts; do
    if (( n * 12 > available_kib )); then
        notes+=("N = $n skipped: about $((n * 12 / 1024 / 1024)) GiB needed, $((available_kib / 1024 / 1024)) GiB available")
        continue
    fi
    o_rates=() o_cpu=() o_mem=() s_rates=() s_cpu=() s_mem=()
    mark=""
    for ((r = 1; r <= repetitions; r++)); do
        out=$("$orvek" "$n" "$activations")
        o_rates+=("$(field activations_per_second "$out")")
        o_cpu+=("$(field activations_per_processor_second "$out")")
        o_mem+=("$(field resident_kib_per_process "$out")")
        # SystemC's stack guards run out of memory mappings above about 32,000 threads (it
        # aborts, or not, depending on the address layout); from the first failure at this N
        # on, the peer runs without them (marked *).
        if [[ -z "$mark" ]] && ! out=$( ("$systemc" "$n" "$activations") 2>/dev/null); then mark="*"; fi
        if [[ -n "$mark" ]]; then out=$("$systemc" --unguarded "$n" "$activations" 2>/dev/null); fi
        s_rates+=("$(field activations_per_second "$out")")
        s_cpu+=("$(field activations_per_processor_second "$out")")
        s_mem+=("$(field resident_kib_per_process "$out")")
        echo "N=$n run $r: orvek ${o_rates[-1]}/s, systemc$mark ${s_rates[-1]}/s" >&2
    done
    o=$(median "${o_rates[@]}")
    s=$(median "${s_rates[@]}")
    oc=$(median "${o_cpu[@]}")
    sc=$(median "${s_cpu[@]}")
    rows+=("$(printf '%9s | %11.0f | %12s | %5.2f | %11.0f | %12s | %5.2f | %7.2f | %7.2f' \
        "$n" "$o" "$(printf '%.0f%s' "$s" "$mark")" "$(awk -v a="$o" -v b="$s" 'BEGIN { print a / b }')" \
        "$oc" "$(printf '%.0f%s' "$sc" "$mark")" "$(awk -v a="$oc" -v b="$sc" 'BEGIN { print a / b }')" \
        "$(median "${o_mem[@]}")" "$(median "${s_mem[@]}")")")
done

echo
echo "Hold model: $activations activations per run, median of $repetitions runs (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%9s | %26s | %5s | %26s | %5s | %17s\n' "" "activations per second" "" "per processor second" "" "resident KiB/proc"
printf '%9s | %11s | %12s | %5s | %11s | %12s | %5s | %7s | %7s\n' "N" "Orvek" "SystemC" "ratio" "Orvek" "SystemC" "ratio" \
    "Orvek" "SystemC"
printf '%s\n' "----------+-------------+--------------+-------+-------------+--------------+-------+---------+--------"
printf '%s\n' "${rows[@]}"
[[ " ${rows[*]}" == *"*"* ]] && echo "* SystemC with its stack guards answered by the program (--unguarded): as installed it failed at this N"
for note in "${notes[@]}"; do echo "$note"; done
echo "resident KiB/proc: growth of the peak resident set (VmHWM) from before the processes were created to when all had started and were suspended, divided by N"
