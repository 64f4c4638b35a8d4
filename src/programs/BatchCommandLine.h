#pragma once
// The command line that every model's batch program shares: one run (its length, trace, CSV
// files, server), its replications, the aggregation of summaries, and the model's own
// options, read with the same rules and words for every model.

#include <orvek/programs/BatchProgram.h>
#include "programs/ExperimentOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace orvek {

struct BatchCommand {
    BatchRun run; // until, warm-up and replication as asked for
    std::string traceFile; // "-": standard output
    std::string csvDir;
    std::string server;
    bool json = false;
    bool quiet = false;
    bool help = false;
    ExperimentOptions experiment;
    // The model's options as given ("--servers", "4", ...), for the command lines of the
    // replications of a batch.
    std::vector<std::string> modelArguments;
};

// The options of `arguments` (without the program's name), "--name value" or "--name=value",
// or nullopt with `error` set.
std::optional<BatchCommand> ParseBatchCommandLine(const BatchProgramInfo& info,
                                                  const std::vector<std::string>& arguments, std::string& error);

std::string BatchUsage(const BatchProgramInfo& info);

// The command line (without the program) of replication `replication` of `command`'s batch:
// one quiet run printing its JSON summary.
std::vector<std::string> ReplicationArguments(const BatchCommand& command, std::int32_t replication);

} // namespace orvek
