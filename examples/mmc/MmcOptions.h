#pragma once
// The command line of the M/M/c programs: the model's parameters, the run length and the
// output form. The desktop program takes the same options and uses the model's.

#include "experiments/ExperimentOptions.h"
#include "mmc/MmcModel.h"

#include <optional>
#include <string>
#include <vector>

namespace mmc {

struct MmcOptions {
    MmcParameters Parameters;
    double Until = 100000;
    bool Json = false;
    bool Quiet = false; // no progress line while replications run
    bool Help = false;
    // Replications, aggregation, warm-up; its --replication is also Parameters.Replication.
    orvek::ExperimentOptions Experiment;
};

// The options of `arguments` (without the program's name), "--name value" or "--name=value",
// or nullopt with `error` set: an unknown option, a value missing or not a number,
// parameters ValidateParameters refuses, or options that do not go together.
std::optional<MmcOptions> ParseMmcOptions(const std::vector<std::string>& arguments, std::string& error);

std::string MmcUsage(const std::string& program);

} // namespace mmc
