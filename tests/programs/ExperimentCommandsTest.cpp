// A batch of replications and the report over summaries, with shell commands standing in
// for a model's program: what goes to standard output and error, and the exit codes.

#include "programs/ExperimentCommands.h"

#include "../support/ChildWithinMemory.h"
#include "../support/LateFifoWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvek::testing {
namespace {

struct Result {
    int exitCode;
    std::string output;
    std::string errors;
};

// Runs a batch whose replication r runs the shell command `script` with $1 = r.
Result Batch(const std::string& script, std::int32_t first, std::int32_t count, bool json = false) {
    ExperimentProgram program{
        "model-batch",
        [script](std::int32_t r) {
            return std::vector<std::string>{"-c", script, "replication", std::to_string(r)};
        },
        "/bin/sh"};
    ExperimentOptions options;
    options.replications = count;
    options.first = first;
    options.jobs = 2;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int exitCode = RunReplicationBatch(program, options, json, true);
    std::string output = ::testing::internal::GetCapturedStdout();
    return {exitCode, output, ::testing::internal::GetCapturedStderr()};
}

const char* const Summary = "printf '{\"replication\": %s, \"wait\": %s}\\n' $1 $(($1 * 2))";

TEST(ExperimentCommandsTest, ABatchReportsItsReplicationsSummaries) {
    const Result table = Batch(Summary, 1, 3);
    EXPECT_EQ(table.exitCode, 0) << table.errors;
    // wait 2, 4, 6: mean 4, standard deviation 2, t(0.975, 2) = 4.302653: 4.302653 * 2 / sqrt(3).
    EXPECT_EQ(table.output, "Means over 3 replications with their 95% confidence intervals (Student t)\n"
                            "statistic           mean            +/-      n\n"
                            "wait                   4        4.96828      3\n");
    EXPECT_EQ(table.errors, "");

    // On one line, with every summary; t(0.975, 1) = 12.7062047.
    const Result json = Batch(Summary, 1, 2, true);
    ASSERT_EQ(json.output.find('\n'), json.output.size() - 1) << json.output;
    auto report = nlohmann::ordered_json::parse(json.output);
    EXPECT_NEAR(report["statistics"]["wait"]["half_width"].get<double>(), 12.7062047, 1e-6);
    report["statistics"]["wait"].erase("half_width");
    EXPECT_EQ(report,
              nlohmann::ordered_json::parse(R"({"replications": 2, "numbers": [1, 2], "confidence": 0.95,
        "statistics": {"wait": {"mean": 3, "n": 2}},
        "summaries": [{"replication": 1, "wait": 2}, {"replication": 2, "wait": 4}]})"));
}

TEST(ExperimentCommandsTest, TheFailureThatStoppedTheBatchIsTheOneTold) {
    // Replication 1 fails at once with 9; replication 0, still running, is ended by the batch,
    // and replications 2 and 3 are never started. Replication 0 waits for replication 2 (or a
    // minute), so that a batch that goes on after the failure ends in a moment, its slip seen.
    const auto dir = std::filesystem::path(::testing::TempDir()) / "experiment-commands-stop";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string started = "'" + dir.string() + "'/started-"; // for the shell
    const Result failed = Batch("[ $1 = 1 ] && exit 9; i=0; while [ $1 = 0 ] && [ ! -e " + started +
                                    "2 ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done; touch " +
                                    started + "$1; echo '{}'",
                                0, 4);
    EXPECT_EQ(failed.exitCode, 9);
    EXPECT_EQ(failed.output, "");
    EXPECT_EQ(failed.errors, "model-batch: replication 1 failed with exit code 9; no report\n");
    for (const char* replication : {"0", "2", "3"})
        EXPECT_FALSE(std::filesystem::exists(dir / ("started-" + std::string(replication))))
            << "replication " << replication << " went on";
    std::filesystem::remove_all(dir);

    const Result garbage = Batch("echo 'Segmentation fault'", 0, 1);
    EXPECT_EQ(garbage.exitCode, 1);
    EXPECT_EQ(garbage.errors.rfind("model-batch: replication 0: summary 1 is not JSON: ", 0), 0u)
        << garbage.errors;

    const Result two = Batch("echo '{}'; echo '{}'", 0, 1);
    EXPECT_EQ(two.exitCode, 1);
    EXPECT_EQ(two.errors, "model-batch: replication 0 printed 2 summaries instead of one\n");
}

TEST(ExperimentCommandsTest, AggregationNamesTheFileAndTheSummaryItRefuses) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "experiment-commands";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a.jsonl")
        << "{\"replication\": 0, \"wait\": 1}\n{\"replication\": 1, \"wait\": 3}\n";
    std::ofstream(dir / "b.jsonl")
        << "{\"replication\": 2, \"wait\": 5}\n{\"replication\": 3, \"queue\": 5}\n";
    const ExperimentProgram program{"model-batch", nullptr, ""};
    const auto aggregate = [&](const std::vector<std::string>& files) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int exitCode = AggregateSummaryFiles(program, files, true);
        std::string output = ::testing::internal::GetCapturedStdout();
        return Result{exitCode, output, ::testing::internal::GetCapturedStderr()};
    };
    const Result good = aggregate({(dir / "a.jsonl").string()});
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.output.rfind("{\"replications\":2,\"numbers\":[0,1],", 0), 0u) << good.output;

    const Result bad = aggregate({(dir / "a.jsonl").string(), (dir / "b.jsonl").string()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.output, "");
    EXPECT_EQ(bad.errors, "model-batch: " + (dir / "b.jsonl").string() +
                              ": summary 2 does not match the first summary at /: \"queue\" is new\n");

    std::ofstream(dir / "empty.jsonl").flush();
    const Result none = aggregate({(dir / "empty.jsonl").string()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.errors, "model-batch: no summaries to report on\n");
    std::filesystem::remove_all(dir);
}

// Only a regular file or standard input is read, and only up to its bound: anything else is
// refused at once with its name and exit code 1, however it is reached.
TEST(ExperimentCommandsTest, AggregationRefusesWhatIsNoFileOfSummariesByName) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "experiment-commands-inputs";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0); // no writer: opening it to read would wait
    std::ofstream(dir / "big.jsonl") << "{\"wait\": 1}\n";
    std::filesystem::resize_file(dir / "big.jsonl", SummaryFileLimit + 1);
    const std::string tooLarge = "larger than 64 MiB, not a file of summaries";
    struct InputCase {
        std::string file;  // given to --aggregate
        std::string input; // opened as standard input; empty: left as it is
        std::string told;  // the name and the reason in the message
    };
    const std::vector<InputCase> cases = {
        {dir.string(), "", dir.string() + ": Is a directory"},
        {(dir / "fifo").string(), "", (dir / "fifo").string() + ": not a regular file"},
        {"/dev/zero", "", "/dev/zero: not a regular file"},
        {"/dev/null", "", "/dev/null: not a regular file"},
        {(dir / "missing").string(), "", (dir / "missing").string() + ": No such file or directory"},
        {(dir / "big.jsonl").string(), "", (dir / "big.jsonl").string() + ": " + tooLarge},
        {"-", dir.string(), "standard input: Is a directory"},
        {"-", "/dev/zero", "standard input: " + tooLarge},
    };
    const ExperimentProgram program{"model-batch", nullptr, ""};
    for (const InputCase& c : cases) {
        const LateFifoWriter unblock((dir / "fifo").string());
        // The exit code, then standard output and standard error.
        const std::string result = RunInChildWithinMemory([&] {
            if (!c.input.empty()) ::dup2(::open(c.input.c_str(), O_RDONLY), STDIN_FILENO);
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            const int exitCode = AggregateSummaryFiles(program, {c.file}, false);
            const std::string output = ::testing::internal::GetCapturedStdout();
            return std::to_string(exitCode) + "\n" + output + ::testing::internal::GetCapturedStderr();
        });
        EXPECT_EQ(result, "1\nmodel-batch: cannot read " + c.told + "\n");
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace orvek::testing
