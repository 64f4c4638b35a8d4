// halvo-batch: the ship lock model run headless from the command line.

#include "kernel/Dispatcher.h"
#include "kernel/Kernel.h"
#include "kernel/Trace.h"
#include "library/HeadlessProgram.h"
#include "model/BatchOptions.h"
#include "model/BatchSummary.h"
#include "model/HalvoUnit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace orvek;

namespace {

struct TraceOutput {
    std::FILE* file = nullptr;
    bool owned = false;
    bool failed = false;
};

int Run(const halvo::BatchOptions& options) {
    TraceOutput trace;
    if (!options.traceFile.empty()) {
        trace.owned = options.traceFile != "-";
        trace.file = trace.owned ? std::fopen(options.traceFile.c_str(), "w") : stdout;
        if (!trace.file) {
            std::cerr << "halvo-batch: cannot write the trace file " << options.traceFile << ": "
                      << std::strerror(errno) << "\n";
            return 1;
        }
    }
    if (!options.csvDir.empty() && !std::filesystem::is_directory(options.csvDir)) {
        std::cerr << "halvo-batch: " << options.csvDir << " is not a folder\n";
        return 1;
    }

    HeadlessProgram program({[&trace] {
                                 SetModelName("halvo");
                                 if (trace.file) {
                                     Trace().TraceOn = true;
                                     SetTracePane([&trace](const std::string& line) {
                                         if (std::fputs(line.c_str(), trace.file) < 0 ||
                                             std::fputc('\n', trace.file) == EOF)
                                             trace.failed = true;
                                     });
                                 }
                                 halvo::HalvoStartUp();
                             },
                             halvo::HalvoShutDown});
    SetStopTime(options.until);
    RunSimulation();

    halvo::HalvoModel& model = halvo::Model();
    halvo::BatchSummary summary;
    summary.clock = Now();
    summary.activations = ActivationCount();
    for (int q : {halvo::Lock, halvo::LeftArrivals, halvo::RightArrivals})
        summary.queues.push_back(model.ModelQueues[static_cast<std::size_t>(q)].get());
    for (auto& collection : model.ModelCollections)
        summary.collections.push_back(collection.get());

    int exitCode = 0;
    if (!options.csvDir.empty()) {
        for (const OrvekCollection* c : summary.collections) {
            const auto path =
                std::filesystem::path(options.csvDir) / (halvo::SafeFileName(c->Title()) + ".csv");
            std::string error;
            if (!c->SaveToCSV(path.string(), c->Title(), &error)) {
                std::cerr << "halvo-batch: " << error << "\n";
                exitCode = 1;
            }
        }
    }
    std::cout << (options.json ? halvo::SummaryJson(summary) : halvo::SummaryTable(summary));

    // The trace ends with the run: taking the model down is not traced.
    Trace().TraceOn = false;
    SetTracePane(nullptr);
    if (trace.file && (std::fflush(trace.file) != 0 || trace.failed)) {
        std::cerr << "halvo-batch: writing the trace failed\n";
        exitCode = 1;
    }
    if (trace.owned) std::fclose(trace.file);
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const auto options = halvo::ParseBatchOptions(arguments, error);
    if (!options) {
        std::cerr << "halvo-batch: " << error << "\n\n" << halvo::BatchUsage("halvo-batch");
        return 2;
    }
    if (options->help) {
        std::cout << halvo::BatchUsage("halvo-batch");
        return 0;
    }
    return Run(*options);
}
