// mmc-batch: the M/M/c queue run headless, its results beside the exact values.

#include <orvek/collections/RunSummary.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/library/HeadlessProgram.h>
#include "experiments/ExperimentCommands.h"
#include "experiments/JsonLine.h"
#include "experiments/StandardOutput.h"
#include "experiments/WarmUp.h"
#include "mmc/ErlangC.h"
#include "mmc/MmcModel.h"
#include "mmc/MmcOptions.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace orvek;

namespace {

std::string Number(double value) {
    std::ostringstream text;
    text.precision(6);
    text << value;
    return text.str();
}

std::string Table(const mmc::MmcOptions& options, const mmc::MmcResults& run,
                  const mmc::ErlangCValues& exact) {
    const mmc::MmcParameters& p = options.Parameters;
    char line[160];
    std::string text = "M/M/c queue: " + std::to_string(p.Servers) + " servers, arrival rate " +
                       Number(p.ArrivalRate) + ", service rate " + Number(p.ServiceRate) + ", replication " +
                       std::to_string(p.Replication) + ", until " + Number(options.Until) + "\n";
    std::snprintf(line, sizeof line, "%-20s %14s %14s\n", "", "simulated", "Erlang C");
    text += line;
    std::snprintf(line, sizeof line, "%-20s %14.6f %14.6f\n", "Mean waiting time", run.MeanWait,
                  exact.MeanWait);
    text += line;
    std::snprintf(line, sizeof line, "%-20s %14.6f %14.6f\n", "Mean queue length", run.MeanQueueLength,
                  exact.MeanQueueLength);
    text += line;
    std::snprintf(line, sizeof line, "%-20s %14.6f %14.6f\n", "Utilisation", run.Utilisation,
                  exact.Utilisation);
    text += line;
    std::snprintf(line, sizeof line, "%-20s %14lld\n", "Customers served",
                  static_cast<long long>(run.Served));
    text += line;
    return text;
}

nlohmann::ordered_json Pair(double simulated, double exact) {
    return {{"simulated", simulated}, {"erlangC", exact}};
}

std::string Json(const mmc::MmcOptions& options, const mmc::MmcResults& run,
                 const mmc::ErlangCValues& exact) {
    const mmc::MmcParameters& p = options.Parameters;
    return JsonLine({{"servers", p.Servers},
                     {"arrivalRate", p.ArrivalRate},
                     {"serviceRate", p.ServiceRate},
                     {"replication", p.Replication},
                     {"until", options.Until},
                     {"meanWait", Pair(run.MeanWait, exact.MeanWait)},
                     {"meanQueueLength", Pair(run.MeanQueueLength, exact.MeanQueueLength)},
                     {"utilisation", Pair(run.Utilisation, exact.Utilisation)},
                     {"customersServed", run.Served}});
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = mmc::ParseMmcOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "mmc-batch: " << error << "\n\n" << mmc::MmcUsage("mmc-batch");
        return 2;
    }
    if (options->Help) {
        std::cout << mmc::MmcUsage("mmc-batch");
        return 0;
    }
    const orvek::ExperimentOptions& experiment = options->Experiment;
    const mmc::MmcParameters& p = options->Parameters;
    // Each replication of a batch is this program run again with --replication.
    const ExperimentProgram self{
        "mmc-batch", [&options, &p](std::int32_t replication) {
            std::vector<std::string> arguments{"--quiet",        "--json",
                                               "--until",        ShortestNumber(options->Until),
                                               "--servers",      std::to_string(p.Servers),
                                               "--arrival-rate", ShortestNumber(p.ArrivalRate),
                                               "--service-rate", ShortestNumber(p.ServiceRate),
                                               "--replication",  std::to_string(replication)};
            if (options->Experiment.warmup > 0)
                arguments.insert(arguments.end(), {"--warmup", ShortestNumber(options->Experiment.warmup)});
            return arguments;
        }};
    if (!experiment.aggregate.empty())
        return AggregateSummaryFiles(self, experiment.aggregate, options->Json);
    if (experiment.replications > 0)
        return RunReplicationBatch(self, experiment, options->Json, options->Quiet);

    std::unique_ptr<WarmUp> warmUp;
    HeadlessProgram program({[&p, &experiment, &warmUp] {
                                 SetModelName("mmc");
                                 mmc::MmcStartUp(p);
                                 if (experiment.warmup > 0)
                                     warmUp = StartWarmUp(experiment.warmup, mmc::MmcResetStatistics);
                             },
                             [&warmUp] {
                                 warmUp.reset();
                                 mmc::MmcShutDown();
                             }});
    SetStopTime(options->Until);
    RunSimulation();
    const mmc::MmcResults run = mmc::Results();
    const mmc::ErlangCValues exact = mmc::ErlangC(p.ArrivalRate, p.ServiceRate, p.Servers);
    return WriteStandardOutput("mmc-batch", "results",
                               options->Json ? Json(*options, run, exact) : Table(*options, run, exact))
               ? 0
               : 1;
}
