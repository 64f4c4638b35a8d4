#pragma once
// The command line of the headless ship lock program.

#include "experiments/ExperimentOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace halvo {

struct BatchOptions {
    double until = 100000;
    std::string traceFile; // "-" for standard output; empty: no trace
    std::string csvDir;    // empty: no CSV files
    std::string server;    // a coordinating server's address: the run is paced by it
    bool json = false;
    bool quiet = false; // no progress line
    bool help = false;
    orvek::ExperimentOptions experiment; // replications, aggregation, warm-up
};

// The options of `arguments` (without the program's name), "--name value" or "--name=value",
// or nullopt with `error` telling what is wrong.
std::optional<BatchOptions> ParseBatchOptions(const std::vector<std::string>& arguments, std::string& error);

std::string BatchUsage(const std::string& program);

} // namespace halvo
