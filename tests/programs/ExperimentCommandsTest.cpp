// A batch of replications and the report over summaries, with shell commands standing in
// for a model's program: what goes to standard output and error, and the exit codes.

#include "programs/ExperimentCommands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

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
    // Replication 1 fails at once with 9; replication 0, still running, is ended by the batch.
    const Result failed = Batch("[ $1 = 1 ] && exit 9; exec sleep 60", 0, 4);
    EXPECT_EQ(failed.exitCode, 9);
    EXPECT_EQ(failed.output, "");
    EXPECT_EQ(failed.errors, "model-batch: replication 1 failed with exit code 9; no report\n");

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

    const Result none = aggregate({"/dev/null"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.errors, "model-batch: no summaries to report on\n");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace orvek::testing
