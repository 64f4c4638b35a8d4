#pragma once
// What a model's headless program does with --replications and --aggregate: the batch of
// replications run as children of the program, and the report over JSON summaries. Both
// write the report (a table, or JSON with `json`) to standard output and return the
// program's exit code.
//
// Exit codes: 0 the report is written; 1 a summary file cannot be read or does not match the
// others, a replication's output is no summary, or the report cannot be written; the exit
// code of the first replication that failed (the batch then stops); 128 + a signal's number
// when a stop signal ended the batch (the report then covers the replications that ended).

#include "programs/ExperimentOptions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvek {

struct ExperimentProgram {
    std::string name; // "halvo-batch": starts every message
    // The command line (without the program) of replication r: it must print that
    // replication's JSON summary and nothing else on standard output.
    std::function<std::vector<std::string>(std::int32_t)> replicationArguments;
    std::string executable = {}; // what runs a replication; empty: this program
};

// Runs replications first .. first + replications - 1 of `options`, `jobs` at a time, with a
// progress line on standard error unless `quiet`. With `json`, the report holds each
// replication's summary too ("summaries").
int RunReplicationBatch(const ExperimentProgram& program, const ExperimentOptions& options, bool json,
                        bool quiet);

// The report over the summaries in `files` ("-": standard input). Each must be a regular
// file (or standard input) of SummaryFileLimit bytes at most; any other is refused, named.
inline constexpr std::size_t SummaryFileLimit = 64 * 1024 * 1024; // 60,000 summaries of a kilobyte
int AggregateSummaryFiles(const ExperimentProgram& program, const std::vector<std::string>& files, bool json);

} // namespace orvek
