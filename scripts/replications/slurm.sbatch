#!/usr/bin/env bash
# Replications of a model's headless program as a Slurm job array: each task runs one
# replication and leaves its JSON summary in summaries/<number>.json. Submit it, then the
# report once every task has ended:
#
#   mkdir -p summaries
#   job=$(sbatch --parsable --array=0-99 slurm.sbatch halvo-batch --until 100000)
#   sbatch --dependency=afterok:$job --output=report.txt --wrap 'halvo-batch --aggregate summaries/*.json'
#
# The array's numbers are the replications' (at most 999 for halvo-batch, 99 for mmc-batch);
# the arguments after the script are the program and its options for every replication.
#SBATCH --job-name=replications
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=summaries/%a.log
set -euo pipefail

replication=${SLURM_ARRAY_TASK_ID:?run this script as a Slurm job array (sbatch --array=...)}
program=$1
shift
# Written under a temporary name and put in place when whole, so that a task that fails
# leaves no summary that the report would take.
"$program" "$@" --quiet --json --replication "$replication" >"summaries/$replication.json.part"
mv "summaries/$replication.json.part" "summaries/$replication.json"
