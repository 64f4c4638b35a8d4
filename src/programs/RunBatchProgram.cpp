/*
 * Turns the command line into one of three jobs, aggregating summary files, running a batch of
 * replications or running the model once, and returns that job's result as the exit code.
 */
#include <orvek/programs/BatchProgram.h>

#include "programs/BatchCommandLine.h"
#include "programs/ExperimentCommands.h"
#include "programs/ModelRun.h"
#include "programs/StopSignals.h"

#include <iostream>
#include <string>
#include <vector>

namespace orvek {

int RunBatchProgram(int argc, char** argv, const BatchProgramInfo& info) {
    IgnoreFileSizeSignal();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const auto command = ParseBatchCommandLine(info, arguments, error);
    if (!command) {
        std::cerr << info.name << ": " << error << "\n\n" << BatchUsage(info);
        return 2;
    }
    // Asked-for help is a result, on standard output with code 0; after a bad command line the
    // same text goes to standard error with code 2.
    if (command->help) {
        std::cout << BatchUsage(info);
        return 0;
    }
    // Each replication of a batch is this program run again with --replication.
    const ExperimentProgram self{info.name, [&command](std::int32_t replication) {
                                     return ReplicationArguments(*command, replication);
                                 }};
    // The order decides: files to aggregate win over a replication count, and a single run is what
    // remains.
    if (!command->experiment.aggregate.empty())
        return AggregateSummaryFiles(self, command->experiment.aggregate, command->json);
    if (command->experiment.replications > 0)
        return RunReplicationBatch(self, command->experiment, command->json, command->quiet);
    return RunModel(info, *command);
}

} // namespace orvek
