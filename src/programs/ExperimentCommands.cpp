/*
 * Produces one statistical report from many JSON summaries, gathered either by running
 * replications as child processes or by reading finished summary files. Both routes feed the
 * summaries one at a time into a ReplicationReport and print only after the last is accepted, so a
 * refused summary leaves no partial report on standard output. Messages go to standard error. The
 * batch route also depends on the process-wide stop signal, which it reads again after the
 * children have ended to tell an interruption from a failure.
 */
#include "programs/ExperimentCommands.h"

#include "collections/InputFile.h"
#include "programs/JsonLine.h"
#include "programs/ReplicationProgress.h"
#include "programs/ReplicationReport.h"
#include "programs/ReplicationRunner.h"
#include "programs/StandardOutput.h"
#include "programs/StopSignals.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include <unistd.h>

namespace orvek {
namespace {

using Json = nlohmann::ordered_json;

std::string Report(const ReplicationReport& report, bool json, const std::optional<Json>& summaries) {
    if (!json) return report.ToTable();
    Json whole = report.ToJson();
    // ordered_json keeps insertion order, so the summaries follow the report's own keys.
    if (summaries) whole["summaries"] = *summaries;
    return JsonLine(whole);
}

} // namespace

int RunReplicationBatch(const ExperimentProgram& program, const ExperimentOptions& options, bool json,
                        bool quiet) {
    // Comes before the first child starts, since the batch and the code after it ask StopSignal()
    // whether to go on.
    CatchStopSignals();
    std::optional<ReplicationProgress> progress;
    if (!quiet)
        progress.emplace(program.name, options.replications, ::isatty(STDERR_FILENO) == 1,
                         [](const std::string& text) { std::fputs(text.c_str(), stderr); });
    ReplicationBatch batch;
    batch.program = program.executable.empty() ? ThisProgram() : program.executable;
    batch.arguments = program.replicationArguments;
    batch.first = options.first;
    batch.count = options.replications;
    // hardware_concurrency() may return 0 when the count is unknown; the maximum with 1 still
    // leaves one job.
    batch.jobs = options.jobs > 0
                     ? options.jobs
                     : static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    batch.stopRequested = [] { return StopSignal() != 0; };
    batch.progress = [&progress](int done, int running) {
        if (progress) progress->Update(done, running);
    };
    const std::vector<ReplicationRun> runs = RunReplications(batch);
    if (progress) progress->Finish();

    // The failure to tell is the one that stopped the batch, not those it ended.
    for (const ReplicationRun& run : runs) {
        if (!run.startError.empty()) {
            std::cerr << program.name << ": cannot start replication " << run.replication << ": "
                      << run.startError << "\n";
            return 1;
        }
        // Runs marked `stopped` are passed over, so the first positive code left, in the order of
        // `runs`, becomes the program's own. Once a stop signal has come, no exit code counts as a
        // failure, and the report is made from the runs that ended with 0.
        if (run.exitCode > 0 && !run.stopped && StopSignal() == 0) {
            std::cerr << program.name << ": replication " << run.replication << " failed with exit code "
                      << run.exitCode << "; no report\n";
            return run.exitCode;
        }
    }
    ReplicationReport report;
    Json summaries = Json::array();
    for (const ReplicationRun& run : runs) {
        if (run.exitCode != 0) continue; // ended by the stop signal, or never started
        try {
            std::istringstream output(run.output);
            const auto summary = ReadSummaries(output, "replication " + std::to_string(run.replication));
            // Thrown to land in the handler below, which also takes a summary that report.Add
            // refuses: either way the whole batch gives no report.
            if (summary.size() != 1)
                throw std::invalid_argument("replication " + std::to_string(run.replication) + " printed " +
                                            std::to_string(summary.size()) + " summaries instead of one");
            report.Add(summary.front());
            if (json) summaries.push_back(summary.front());
        } catch (const std::invalid_argument& error) {
            std::cerr << program.name << ": " << error.what() << "\n";
            return 1;
        }
    }
    if (StopSignal() != 0)
        std::cerr << program.name << ": stopped by a signal; the report covers the " << report.Count()
                  << " replications that ended\n";
    if (!WriteStandardOutput(program.name, "report",
                             Report(report, json, json ? std::optional<Json>(summaries) : std::nullopt)))
        return 1;
    // SIGINT, signal 2, gives 130. A report that could not be written has already returned 1
    // above, signal or not.
    return StopSignal() != 0 ? 128 + StopSignal() : 0;
}

int AggregateSummaryFiles(const ExperimentProgram& program, const std::vector<std::string>& files,
                          bool json) {
    ReplicationReport report;
    for (const std::string& name : files) {
        const std::string shownName = name == "-" ? "standard input" : name;
        std::string text;
        if (const std::string error = ReadInputFile(name, SummaryFileLimit, "a file of summaries", text);
            !error.empty()) {
            std::cerr << program.name << ": cannot read " << shownName << ": " << error << "\n";
            return 1;
        }
        try {
            // Counts from 1 within each file, for the message below.
            std::size_t index = 0;
            for (const Json& summary : ReadSummaryText(std::move(text), shownName)) {
                ++index;
                try {
                    report.Add(summary);
                } catch (const std::invalid_argument& error) {
                    // Leaves the inner handler for the outer one, which puts the program's name in
                    // front: "halvo-batch: runs.json: summary 3 ...".
                    throw std::invalid_argument(shownName + ": summary " + std::to_string(index) + " " +
                                                error.what());
                }
            }
        } catch (const std::invalid_argument& error) {
            std::cerr << program.name << ": " << error.what() << "\n";
            return 1;
        }
    }
    // Also covers an empty `files`, for which the loop does nothing.
    if (report.Count() == 0) {
        std::cerr << program.name << ": no summaries to report on\n";
        return 1;
    }
    return WriteStandardOutput(program.name, "report", Report(report, json, std::nullopt)) ? 0 : 1;
}

} // namespace orvek
