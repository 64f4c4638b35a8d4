#!/usr/bin/env bash
# Runs replications of a model's headless program with GNU parallel, on this machine or on
# many, collects their JSON summaries in one file and prints the report over them.
#
#   parallel.sh [-j JOBS] [-S LOGINS] [-f FIRST] [-o FILE] N PROGRAM [OPTION...]
#
#   N        replications, numbered FIRST to FIRST + N - 1 (FIRST is 0 unless -f says)
#   PROGRAM  halvo-batch, mmc-batch or any program with --replication and --aggregate;
#            OPTIONs are its options for every replication (--until, --warmup, ...)
#   -j JOBS  replications at a time on each machine (default: one per processor)
#   -S LOGINS  GNU parallel's --sshlogin: e.g. 8/node1,8/node2 (":" is this machine); the
#            program must be installed at the same path on every machine
#   -o FILE  where the summaries go, one JSON line each (default: replications.jsonl);
#            `PROGRAM --aggregate FILE` reports on them again, or on several such files
#
# The report goes to standard output (add --json to the OPTIONs for JSON). A replication
# that fails ends the batch at once, with GNU parallel's exit code and no report.
set -euo pipefail

jobs=100%
logins=:
first=0
output=replications.jsonl
while getopts "j:S:f:o:" option; do
    case $option in
    j) jobs=$OPTARG ;;
    S) logins=$OPTARG ;;
    f) first=$OPTARG ;;
    o) output=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 2 ]; then
    sed -n '4,20p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
count=$1
program=$2
shift 2

options=()
json=()
for option in "$@"; do
    # --json is for the report; each replication's summary is JSON anyway.
    if [ "$option" = --json ]; then json=(--json); else options+=("$option"); fi
done

# --halt: the first failure ends the batch; --group: each summary is written whole;
# --quote: the options reach the program as they are, whatever characters they hold.
seq "$first" $((first + count - 1)) |
    parallel --will-cite --halt now,fail=1 --group --quote --jobs "$jobs" --sshlogin "$logins" \
        "$program" "${options[@]}" --quiet --json --replication '{}' >"$output"
"$program" --aggregate "$output" "${json[@]}"
