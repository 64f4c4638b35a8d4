#include "programs/ModelRun.h"

#include <orvek/collections/OrvekCollection.h>
#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Statements.h>
#include <orvek/kernel/Trace.h>
#include <orvek/library/HeadlessProgram.h>
#include <orvek/link/ModelLink.h>
#include <orvek/link/PosixTransport.h>
#include "programs/BatchProgress.h"
#include "programs/OutputFiles.h"
#include "programs/StandardOutput.h"
#include "programs/StopSignals.h"
#include "programs/WarmUp.h"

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

namespace orvek {
namespace {

// Ends the run at the current clock once a stop signal has come (the dispatcher asks the host
// before every event).
// Coupled to a server, the waits for its answers watch the connection (and the signals).
class BatchHost : public HeadlessHost {
public:
    BatchHost(std::string program, BatchProgress* progress) : program_(std::move(program)), progress_(progress) {}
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
    void Warning(const std::string& text) override { std::cerr << program_ << ": " << text << "\n"; }

private:
    std::string program_;
    BatchProgress* progress_; // nullptr: no progress line
    PosixTransport* transport_ = nullptr;
    bool stopped_ = false;
};

struct TraceOutput {
    std::string program;
    std::string name; // "file <its name>", or "to standard output"
    std::FILE* file = nullptr;
    bool owned = false;
    bool failed = false;

    // Told at once, so that a long run does not hide it until its end; the run goes on for
    // the summary and the CSV files.
    void Fail(int errorNumber) {
        if (failed) return;
        failed = true;
        std::cerr << program << ": cannot write the trace " << name << ": " << std::strerror(errorNumber) << "\n";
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
    std::string probe = (std::filesystem::path(folder) / ".orvek-probe-XXXXXX").string();
    const int descriptor = ::mkstemp(probe.data());
    if (descriptor < 0) return std::strerror(errno);
    ::close(descriptor);
    ::unlink(probe.c_str());
    return {};
}

// The CSV file of collection `c` in `folder`.
std::string CsvPath(const std::string& folder, const OrvekCollection& c) {
    return (std::filesystem::path(folder) / (SafeFileName(c.Title()) + ".csv")).string();
}

// The program around one run, built in the order of its start-up: the kernel and the
// library, the trace (so that the model's start is traced), the warm-up, and the model last,
// which C++ then destroys first.
class ModelRoot {
public:
    ModelRoot(const BatchProgramInfo& info, BatchRun& run, TraceOutput& trace) {
        SetModelName(info.modelName.empty() ? info.name : info.modelName);
        if (trace.file) {
            Trace().TraceOn = true;
            SetTracePane([&trace](const std::string& line) {
                if (trace.failed) return;
                if (std::fputs(line.c_str(), trace.file) < 0 || std::fputc('\n', trace.file) == EOF)
                    trace.Fail(errno);
            });
        }
        model_ = info.make(run);
        if (run.warmup > 0) {
            run.warmupReached = false;
            warmUp_ = StartWarmUp(run.warmup, [this, &run] {
                model_->ResetStatistics();
                run.warmupReached = true;
            });
        }
    }
    ~ModelRoot() {
        // Taking the model down is not traced.
        Trace().TraceOn = false;
        SetTracePane(nullptr);
    }
    BatchModel& Model() { return *model_; }

private:
    HeadlessProgram program_;
    std::unique_ptr<WarmUp> warmUp_;
    std::unique_ptr<BatchModel> model_;
};

} // namespace

std::string SafeFileName(const std::string& title) {
    std::string name = title;
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == ' ' || c == '-' || c == '_' || c == '.';
        if (!plain) c = '_';
    }
    if (name.empty() || name[0] == '.') name.insert(name.begin(), '_');
    return name;
}

int RunModel(const BatchProgramInfo& info, const BatchCommand& command) {
    const std::string& program = info.name;
    // A closed standard output is found before the run; it would also let the trace file
    // take its number and receive the summary.
    if (::fcntl(STDOUT_FILENO, F_GETFL) == -1) {
        StandardOutputFailed(program, "summary", errno);
        return 1;
    }
    if (!command.csvDir.empty()) {
        if (const std::string problem = CsvFolderProblem(command.csvDir); !problem.empty()) {
            std::cerr << program << ": cannot write CSV files to " << command.csvDir << ": " << problem << "\n";
            return 1;
        }
    }

    // Everything is checked before the trace file is opened: opening replaces it, and a
    // refused run must leave the last run's trace alone.
    TraceOutput trace;
    trace.program = program;
    if (!command.traceFile.empty()) {
        trace.owned = command.traceFile != "-";
        trace.name = trace.owned ? "file " + command.traceFile : "to standard output";
        trace.file = trace.owned ? std::fopen(command.traceFile.c_str(), "w") : stdout;
        if (!trace.file) {
            trace.Fail(errno);
            return 1;
        }
    }
    CatchStopSignals();
    // Declared before the root, so that they outlive the kernel that calls them. Trace lines
    // on standard output would be torn by a progress line on the same terminal.
    std::optional<BatchProgress> progress;
    if (!command.quiet && command.traceFile != "-")
        progress.emplace(program, command.run.until, ::isatty(STDERR_FILENO) == 1,
                         [](const std::string& text) { std::fputs(text.c_str(), stderr); });
    BatchHost host(program, progress ? &*progress : nullptr);
    BatchRun run = command.run;
    ModelRoot root(info, run, trace);
    BatchModel& model = root.Model();
    // The observations go to their CSV files as they come, if any, and are not kept: memory
    // stays flat however long the run.
    const std::vector<OrvekCollection*> collections = model.Collections();
    bool csvRefused = false;
    for (OrvekCollection* c : collections) {
        std::string error;
        if (command.csvDir.empty()) {
            c->KeepStatisticsOnly();
        } else if (IsFileAt(trace.file, CsvPath(command.csvDir, *c))) {
            std::cerr << program << ": cannot write the trace " << trace.name << ": it is also the CSV file of "
                      << c->Title() << "\n";
            csvRefused = true;
        } else if (!c->StreamTo(CsvPath(command.csvDir, *c), c->Title(), &error)) {
            // Seen before the run: the files begun are removed with their collections.
            std::cerr << program << ": " << error << "\n";
            csvRefused = true;
        }
    }
    if (csvRefused) return 1;
    SetHost(&host);
    std::optional<ModelLink> link;
    if (!command.server.empty()) {
        link.emplace();
        auto transport = std::make_unique<PosixTransport>(*link);
        host.WatchServer(transport.get());
        link->SetTransport(std::move(transport));
        SetServerAddress(command.server);
    }
    SetStopTime(run.until);
    RunSimulation();
    if (progress) progress->Finish();

    run.clock = Now();
    run.activations = ActivationCount();
    run.end = ServerLost() ? RunEnd::Server : StopSignal() != 0 ? RunEnd::Signal : RunEnd::StopTime;
    // A server's stop time replaces the one asked for.
    if (link && run.end == RunEnd::StopTime) run.until = GetStopTime();
    int exitCode = 0;
    if (!command.csvDir.empty()) {
        // A file whose writing failed during the run (a full disk) is named here; the others
        // are still put in place.
        for (OrvekCollection* c : collections) {
            std::string error;
            if (!c->FinishStream(&error)) {
                std::cerr << program << ": " << error << "\n";
                exitCode = 1;
            }
        }
    }
    // A replication's summary is read by the batch or the report that asked for it.
    const bool json = command.json || command.run.replication;
    const std::string summary =
        json ? WithRunMembers(model.SummaryJson(run), run) + "\n" : model.SummaryTable(run) + RunEndLines(run);
    if (!WriteStandardOutput(program, "summary", summary)) exitCode = 1;

    // The trace ends with the run: taking the model down is not traced.
    Trace().TraceOn = false;
    SetTracePane(nullptr);
    if (trace.file && !trace.failed && std::fflush(trace.file) != 0) trace.Fail(errno);
    if (const int gone = trace.owned && !trace.failed ? FileLeftItsPlace(trace.file, command.traceFile) : 0)
        trace.Fail(gone); // its folder was removed during the run: what it got is lost
    if (trace.owned && std::fclose(trace.file) != 0) trace.Fail(errno);
    if (trace.failed) exitCode = 1;
    // A write that failed outweighs the signal; otherwise the exit code tells which signal
    // ended the run, as a shell would for a program the signal killed.
    if (exitCode == 0 && StopSignal() != 0) exitCode = 128 + StopSignal();
    if (exitCode == 0 && ServerLost()) exitCode = 3;
    return exitCode;
}

} // namespace orvek
