// halvo-batch: the ship lock model run headless from the command line.

#include "kernel/Dispatcher.h"
#include "kernel/Host.h"
#include "kernel/Kernel.h"
#include "kernel/Statements.h"
#include "kernel/Trace.h"
#include "library/HeadlessProgram.h"
#include "link/ModelLink.h"
#include "link/PosixTransport.h"
#include "model/BatchOptions.h"
#include "model/BatchProgress.h"
#include "model/BatchSummary.h"
#include "model/HalvoUnit.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

using namespace orvek;

namespace {

// The stop signals: the first ends the run at the current clock, as the desktop program's
// Quit does, so that the summary, the CSV files and whole trace lines are still written; the
// handler only notes it, the batch host acts on it between events. The handler puts back the
// dispositions found at the start, so a second signal ends the program at once.
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(StopSignals)];
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    stopSignal = signal;
    for (std::size_t i = 0; i < std::size(StopSignals); ++i)
        ::sigaction(StopSignals[i], &previousActions[i], nullptr);
}

void CatchStopSignals() {
    for (std::size_t i = 0; i < std::size(StopSignals); ++i)
        ::sigaction(StopSignals[i], nullptr, &previousActions[i]);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // All three blocked while one is handled: a second one waits for the default disposition.
    sigemptyset(&action.sa_mask);
    for (int signal : StopSignals)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(StopSignals); ++i) {
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (previousActions[i].sa_handler == SIG_IGN) continue;
        ::sigaction(StopSignals[i], &action, nullptr);
    }
}

// Ends the run at the current clock once a stop signal has come (the dispatcher asks the host
// before every event).
// Coupled to a server, the waits for its answers watch the connection (and the signals).
class BatchHost : public HeadlessHost {
public:
    explicit BatchHost(halvo::BatchProgress* progress) : progress_(progress) {}
    void WatchServer(PosixTransport* transport) { transport_ = transport; }

    void ProcessMessages() override {
        if (progress_) progress_->Update(Now(), ActivationCount());
        if (stopSignal == 0 || stopped_) return;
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

void SummaryFailed(int errorNumber) {
    std::cerr << "halvo-batch: cannot write the summary to standard output: " << std::strerror(errorNumber)
              << "\n";
}

// Writes the summary; false (and said on stderr) if it did not reach standard output.
bool WriteSummary(const std::string& text) {
    errno = 0;
    std::cout << text << std::flush;
    int failure = std::cout ? 0 : (errno != 0 ? errno : EIO);
    if (failure == 0 && std::fflush(stdout) != 0) failure = errno;
    if (failure == 0) return true;
    SummaryFailed(failure);
    return false;
}

int Run(const halvo::BatchOptions& options) {
    // A closed standard output is found before the run; it would also let the trace file
    // take its number and receive the summary.
    if (::fcntl(STDOUT_FILENO, F_GETFL) == -1) {
        SummaryFailed(errno);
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
    HeadlessProgram program({[&trace, &options, &csvProblems] {
                                 SetModelName("halvo");
                                 if (trace.file) {
                                     Trace().TraceOn = true;
                                     SetTracePane([&trace](const std::string& line) {
                                         if (trace.failed) return;
                                         if (std::fputs(line.c_str(), trace.file) < 0 ||
                                             std::fputc('\n', trace.file) == EOF)
                                             trace.Fail(errno);
                                     });
                                 }
                                 halvo::HalvoStartUp();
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
                             halvo::HalvoShutDown});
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
    if (!WriteSummary(options.json ? halvo::SummaryJson(summary) : halvo::SummaryTable(summary)))
        exitCode = 1;

    // The trace ends with the run: taking the model down is not traced.
    Trace().TraceOn = false;
    SetTracePane(nullptr);
    if (trace.file && !trace.failed && std::fflush(trace.file) != 0) trace.Fail(errno);
    if (trace.owned && std::fclose(trace.file) != 0) trace.Fail(errno);
    if (trace.failed) exitCode = 1;
    // A write that failed outweighs the signal; otherwise the exit code tells which signal
    // ended the run, as a shell would for a program the signal killed.
    if (exitCode == 0 && stopSignal != 0) exitCode = 128 + stopSignal;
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
    return Run(*options);
}
