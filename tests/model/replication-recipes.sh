#!/usr/bin/env bash
# The replication recipes end to end: GNU parallel on this machine (with --jobs, and through
# --sshlogin with ":" for this machine) and the Slurm job array script (its tasks run one by
# one as Slurm would run them), each against halvo-batch's own --replications. All must give
# the same report, byte for byte.
#
# Usage: replication-recipes.sh HALVO_BATCH MMC_BATCH
set -euo pipefail

batch=$1
mmc=$2
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
recipes="$repo/scripts/replications"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

"$batch" --quiet --until 20000 --replications 6 --first 3 --jobs 2 >expected.txt
grep -q "^Means over 6 replications" expected.txt || fail "halvo-batch --replications: $(cat expected.txt)"

"$recipes/parallel.sh" -j 2 -f 3 -o local.jsonl 6 "$batch" --until 20000 >local.txt
cmp expected.txt local.txt || fail "parallel.sh -j 2 differs from --replications"
[ "$(wc -l <local.jsonl)" -eq 6 ] || fail "parallel.sh did not leave 6 summaries: $(cat local.jsonl)"

"$recipes/parallel.sh" -S 2/: -f 3 -o logins.jsonl 6 "$batch" --until 20000 >logins.txt
cmp expected.txt logins.txt || fail "parallel.sh -S 2/: differs from --replications"

# The same JSON report from the summaries, however they were collected.
"$batch" --quiet --until 20000 --replications 6 --first 3 --jobs 2 --json >expected.json
"$batch" --aggregate local.jsonl --json >local.json
python3 - expected.json local.json <<'PYTHON' || fail "the JSON reports differ"
import json, sys
expected, local = (json.load(open(name)) for name in sys.argv[1:])
expected.pop("summaries")
sys.exit(expected != local)
PYTHON

# A replication that fails ends the batch without a report.
if "$recipes/parallel.sh" -j 2 -o bad.jsonl 3 "$batch" --until 20000 --warmup 30000 >bad.txt 2>bad.err; then
    fail "parallel.sh succeeded with a failing replication"
fi
[ ! -s bad.txt ] || fail "parallel.sh wrote a report after a failure: $(cat bad.txt)"

mkdir summaries
for task in 3 4 5 6 7 8; do
    SLURM_ARRAY_TASK_ID=$task "$recipes/slurm.sbatch" "$batch" --until 20000
done
"$batch" --aggregate summaries/*.json >slurm.txt
cmp expected.txt slurm.txt || fail "the Slurm tasks' report differs from --replications"
[ -z "$(ls summaries/*.part 2>/dev/null)" ] || fail "a Slurm task left a part file"
# Any model's program with --replication and --aggregate: the M/M/c queue's too.
"$mmc" --quiet --until 2000 --replications 4 --first 96 >mmc-expected.txt
"$recipes/parallel.sh" -j 2 -f 96 -o mmc.jsonl 4 "$mmc" --until 2000 >mmc.txt
cmp mmc-expected.txt mmc.txt || fail "parallel.sh with mmc-batch differs from its --replications"
echo "the recipes agree"
