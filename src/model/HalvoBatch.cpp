// halvo-batch: the ship lock model run headless from the command line.

#include <orvek/collections/RunSummary.h>
#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Statements.h>
#include <orvek/kernel/Trace.h>
#include <orvek/library/HeadlessProgram.h>
#include <orvek/link/ModelLink.h>
#include <orvek/link/PosixTransport.h>
#include "experiments/ExperimentCommands.h"
#include "experiments/StandardOutput.h"
#include "experiments/StopSignals.h"
#include "experiments/WarmUp.h"
#include "model/BatchOptions.h"
#include "model/BatchProgress.h"
#include "model/BatchSummary.h"
#include "model/HalvoUnit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace orvek;

namespace {

// Ends the run at the current clock once a stop signal has come (the dispatcher asks the host
// before every event).
// Coupled to a server, the waits for its answers watch the connection (and the signals).
class BatchHost : public HeadlessHost {
public:
    explicit BatchHost(halvo::BatchProgress* progress) : progress_(progress) {}
    void WatchServer(PosixTransport* transport) { transport_ = transport; }

    void ProcessMessages() override {
        if (progress_) progress_->Update(Now(), ActivationCount());
        if (StopSignal() == 0 || stopped_) return;
        stopped_ = true;
        SetStopTime(Now());
    }
    bool WaitForMessages() override {
        if (transport_ == nullptr) return HeadlessHost::WaitForMessages();
        transport_->Poll(250);
        ProcessMessages();
        return true;
    }
    void Warning(const std::string& text) override { std::cerr << "halvo-batch: " << text << "\n"; }

private:
    halvo::BatchProgress* progress_; // nullptr: no progress line
    PosixTransport* transport_ = nullptr;
    bool stopped_ = false;
};

struct TraceOutput {
    std::string name; // "file <its name>", or "to standard output"
    std::FILE* file = nullptr;
    bool owned = false;
    bool failed = false;

    // Told at once, so that a long run does not hide it until its end; the run goes on for
    // the summary and the CSV files.
    void Fail(int errorNumber) {
        if (failed) return;
        failed = true;
        std::cerr << "halvo-batch: cannot write the trace " << name << ": " << std::strerror(errorNumber)
                  << "\n";
    }
};

// Why CSV files cannot be written to `folder`, or empty if they can. A path whose status
// cannot be read (a symbolic link loop, a name too long, a folder without permission) is
// refused like a missing one.
std::string CsvFolderProblem(const std::string& folder) {
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    if (error) return error.message();
    if (status.type() == std::filesystem::file_type::not_found) return std::strerror(ENOENT);
    if (status.type() != std::filesystem::file_type::directory) return std::strerror(ENOTDIR);
    // A folder that cannot take the files is found now, not after a run of hours. Creating a
    // file is the only sure test: permissions do not stop the superuser, while a read-only or
    // special file system stops everyone.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    std::string probe = (std::filesystem::path(folder) / ".halvo-batch-XXXXXX").string();
    const int descriptor = ::mkstemp(probe.data());
    if (descriptor < 0) return std::strerror(errno);
    ::close(descriptor);
    ::unlink(probe.c_str());
    return {};
}

// The CSV file of collection `c` in `folder`.
std::string CsvPath(const std::string& folder, const OrvekCollection& c) {
    return (std::filesystem::path(folder) / (halvo::SafeFileName(c.Title()) + ".csv")).string();
}

int Run(const halvo::BatchOptions& options) {
    // A closed standard output is found before the run; it would also let the trace file
    // take its number and receive the summary.
    if (::fcntl(STDOUT_FILENO, F_GETFL) == -1) {
        StandardOutputFailed("halvo-batch", "summary", errno);
        return 1;
    }
    if (!options.csvDir.empty()) {
        if (const std::string problem = CsvFolderProblem(options.csvDir); !problem.empty()) {
            std::cerr << "halvo-batch: cannot write CSV files to " << options.csvDir << ": " << problem
                      << "\n";
            return 1;
        }
    }

    // Everything is checked before the trace file is opened: opening replaces it, and a
    // refused run must leave the last run's trace alone.
    TraceOutput trace;
    if (!options.traceFile.empty()) {
        trace.owned = options.traceFile != "-";
        trace.name = trace.owned ? "file " + options.traceFile : "to standard output";
        trace.file = trace.owned ? std::fopen(options.traceFile.c_str(), "w") : stdout;
        if (!trace.file) {
            trace.Fail(errno);
            return 1;
        }
    }
    CatchStopSignals();
    // Declared before the program, so that they outlive the kernel that calls them. Trace
    // lines on standard output would be torn by a progress line on the same terminal.
    std::optional<halvo::BatchProgress> progress;
    if (!options.quiet && options.traceFile != "-")
        progress.emplace(options.until, ::isatty(STDERR_FILENO) == 1,
                         [](const std::string& text) { std::fputs(text.c_str(), stderr); });
    BatchHost host(progress ? &*progress : nullptr);
    std::vector<std::string> csvProblems; // files that could not be begun
    const std::int32_t replication = options.experiment.replication.value_or(0);
    std::unique_ptr<WarmUp> warmUp;
    HeadlessProgram program(
        {[&trace, &options, &csvProblems, replication, &warmUp] {
             SetModelName("halvo");
             if (trace.file) {
                 Trace().TraceOn = true;
                 SetTracePane([&trace](const std::string& line) {
                     if (trace.failed) return;
                     if (std::fputs(line.c_str(), trace.file) < 0 || std::fputc('\n', trace.file) == EOF)
                         trace.Fail(errno);
                 });
             }
             halvo::HalvoStartReplication(replication);
             if (options.experiment.warmup > 0)
                 warmUp = StartWarmUp(options.experiment.warmup, halvo::HalvoResetStatistics);
             // The observations go to their CSV files as they come, if
             // any, and are not kept: memory stays flat however long the
             // run.
             for (auto& c : halvo::Model().ModelCollections) {
                 std::string error;
                 if (options.csvDir.empty())
                     c->KeepStatisticsOnly();
                 else if (!c->StreamTo(CsvPath(options.csvDir, *c), c->Title(), &error))
                     csvProblems.push_back(error);
             }
         },
         [&warmUp] {
             warmUp.reset();
             halvo::HalvoShutDown();
         }});
    if (!csvProblems.empty()) {
        // Seen before the run: the files begun are removed with their collections.
        for (const std::string& problem : csvProblems)
            std::cerr << "halvo-batch: " << problem << "\n";
        return 1;
    }
    SetHost(&host);
    std::optional<ModelLink> link;
    if (!options.server.empty()) {
        link.emplace();
        auto transport = std::make_unique<PosixTransport>(*link);
        host.WatchServer(transport.get());
        link->SetTransport(std::move(transport));
        SetServerAddress(options.server);
    }
    SetStopTime(options.until);
    RunSimulation();
    if (progress) progress->Finish();

    halvo::HalvoModel& model = halvo::Model();
    halvo::BatchSummary summary;
    summary.replication = options.experiment.replication;
    summary.clock = Now();
    summary.activations = ActivationCount();
    for (int q : {halvo::Lock, halvo::LeftArrivals, halvo::RightArrivals})
        summary.queues.push_back(model.ModelQueues[static_cast<std::size_t>(q)].get());
    for (auto& collection : model.ModelCollections)
        summary.collections.push_back(collection.get());

    int exitCode = 0;
    if (!options.csvDir.empty()) {
        // A file whose writing failed during the run (a full disk) is named here; the others
        // are still put in place.
        for (auto& c : model.ModelCollections) {
            std::string error;
            if (!c->FinishStream(&error)) {
                std::cerr << "halvo-batch: " << error << "\n";
                exitCode = 1;
            }
        }
    }
    // A replication's summary is read by the batch or the report that asked for it.
    const bool json = options.json || options.experiment.replication;
    if (!WriteStandardOutput("halvo-batch", "summary",
                             json ? halvo::SummaryJson(summary) : halvo::SummaryTable(summary)))
        exitCode = 1;

    // The trace ends with the run: taking the model down is not traced.
    Trace().TraceOn = false;
    SetTracePane(nullptr);
    if (trace.file && !trace.failed && std::fflush(trace.file) != 0) trace.Fail(errno);
    if (trace.owned && std::fclose(trace.file) != 0) trace.Fail(errno);
    if (trace.failed) exitCode = 1;
    // A write that failed outweighs the signal; otherwise the exit code tells which signal
    // ended the run, as a shell would for a program the signal killed.
    if (exitCode == 0 && StopSignal() != 0) exitCode = 128 + StopSignal();
    if (exitCode == 0 && ServerLost()) exitCode = 3;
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
    const ExperimentOptions& experiment = options->experiment;
    // Each replication of a batch is this program run again with --replication.
    const ExperimentProgram self{
        "halvo-batch", [&options](std::int32_t replication) {
            std::vector<std::string> arguments{"--quiet", "--until", ShortestNumber(options->until)};
            if (options->experiment.warmup > 0)
                arguments.insert(arguments.end(), {"--warmup", ShortestNumber(options->experiment.warmup)});
            arguments.insert(arguments.end(), {"--replication", std::to_string(replication)});
            return arguments;
        }};
    if (!experiment.aggregate.empty())
        return AggregateSummaryFiles(self, experiment.aggregate, options->json);
    if (experiment.replications > 0)
        return RunReplicationBatch(self, experiment, options->json, options->quiet);
    return Run(*options);
}
