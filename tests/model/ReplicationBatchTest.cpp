// halvo-batch's replications: one replication's summary, a batch of them with its report,
// the report made again from the summaries, and a batch ended by a signal.

#include "programs/StudentT.h"

#include "BatchRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <thread>

namespace halvo::testing {
namespace {

using Json = nlohmann::ordered_json;

// Runs halvo-batch and parses its standard output. The exit code is checked with EXPECT, so a
// failed run still goes on to the parse, which throws on text that is not JSON and fails the test
// there. The ordered JSON type keeps the members in the order they were printed, so comparing two
// results compares that order too.
Json RunJson(const std::string& arguments) {
    std::string output;
    std::string errors;
    EXPECT_EQ(RunBatch(arguments, output, &errors), 0) << arguments << "\n" << errors;
    return Json::parse(output);
}

class ReplicationBatchTest : public ::testing::Test {
protected:
    // One folder per test: ctest runs them side by side.
    std::filesystem::path dir_ =
        std::filesystem::path(::testing::TempDir()) /
        ("halvo-replications-" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears the folder before use as well as after, since a run that was killed never reached
    // TearDown and its files would still be here.
    void SetUp() override {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
};

TEST_F(ReplicationBatchTest, ReplicationZeroIsThePlainRunAndEachReplicationRepeatsItself) {
    Json plain = RunJson("--quiet --json --until 5000");
    Json zero = RunJson("--until 5000 --replication 0");
    // The ordered type makes begin() the first member printed, so this pins the number to the head
    // of the summary. With that member erased, the rest must equal the plain run exactly.
    ASSERT_EQ(zero.begin().key(), "replication");
    EXPECT_EQ(zero["replication"], 0);
    zero.erase("replication");
    EXPECT_EQ(zero, plain);

    const Json one = RunJson("--until 5000 --replication 1");
    EXPECT_EQ(RunJson("--until 5000 --replication 1"), one);
    // Only the collections are compared for difference: whole summaries would differ by their
    // replication number alone.
    EXPECT_NE(one["collections"], plain["collections"]);
    EXPECT_NE(RunJson("--until 5000 --replication 999")["collections"], one["collections"]);
}

TEST_F(ReplicationBatchTest, ABatchReportsTheMeansOfItsReplicationsWithStudentTIntervals) {
    // Starting at 2 makes the replication number differ from its index in the batch: replications
    // 2, 3 and 4 stand at summaries 0, 1 and 2, hence the r - 2 below.
    const Json batch = RunJson("--quiet --until 5000 --replications 3 --first 2 --jobs 2 --json");
    EXPECT_EQ(batch["replications"], 3);
    EXPECT_EQ(batch["numbers"], Json::parse("[2, 3, 4]"));
    ASSERT_EQ(batch["summaries"].size(), 3u);
    // Each summary is that replication's own run, whichever process ran it.
    std::vector<double> passing;
    for (int r = 2; r <= 4; ++r) {
        const Json alone = RunJson("--until 5000 --replication " + std::to_string(r));
        EXPECT_EQ(batch["summaries"][r - 2], alone) << r;
        passing.push_back(alone["collections"][2]["mean"].get<double>());
    }
    // The mean passing time and its interval, worked out here: t(0.975, 2) = 4.3026527.
    const double mean = (passing[0] + passing[1] + passing[2]) / 3;
    double squares = 0;
    for (double p : passing)
        squares += (p - mean) * (p - mean);
    // The sample variance divides by n - 1 = 2 and the standard error by the root of n = 3.
    // Passing times of 10, 12 and 14 would give a mean of 12, squares of 8, a deviation of 2 and a
    // half-width of 4.3027 * 2 / 1.7321, about 4.97.
    const double halfWidth = 4.302652729749464 * std::sqrt(squares / 2) / std::sqrt(3.0);
    const Json& estimate = batch["statistics"]["collections"][2]["mean"];
    EXPECT_EQ(batch["statistics"]["collections"][2]["title"], "Passing time");
    EXPECT_NEAR(estimate["mean"].get<double>(), mean, 1e-12 * mean);
    EXPECT_NEAR(estimate["half_width"].get<double>(), halfWidth, 1e-9 * halfWidth);
    EXPECT_EQ(estimate["n"], 3);

    // The same report however many run at a time, and again from the summaries alone.
    std::string table1;
    std::string table2;
    ASSERT_EQ(RunBatch("--quiet --until 5000 --replications 3 --first 2 --jobs 1", table1), 0);
    ASSERT_EQ(RunBatch("--quiet --until 5000 --replications 3 --first 2 --jobs 3", table2), 0);
    EXPECT_EQ(table1, table2);
    EXPECT_EQ(table1.rfind("Means over 3 replications with their 95% confidence intervals (Student t)\n", 0),
              0u);
    // Two layouts for the reader to accept: here one summary per line, in b.json a single one
    // indented over several lines. Each stream is a temporary, closed at the end of its statement,
    // so the file is complete before halvo-batch opens it.
    std::ofstream(dir_ / "a.jsonl") << batch["summaries"][0].dump() << "\n"
                                    << batch["summaries"][1].dump() << "\n";
    std::ofstream(dir_ / "b.json") << batch["summaries"][2].dump(2);
    std::string aggregated;
    ASSERT_EQ(
        RunBatch("--aggregate " + (dir_ / "a.jsonl").string() + " " + (dir_ / "b.json").string(), aggregated),
        0);
    EXPECT_EQ(aggregated, table1);
    // The files are given in reverse, so replication 4 is read before 2 and 3. The result must
    // still equal the batch's report, whose numbers run 2, 3, 4.
    Json again =
        RunJson("--aggregate " + (dir_ / "b.json").string() + " " + (dir_ / "a.jsonl").string() + " --json");
    Json expected = batch;
    // The aggregated report does not repeat the summaries it was made from; everything else must
    // match.
    expected.erase("summaries");
    EXPECT_EQ(again, expected);
}

// Counter-based streams: any replication, of any length; the summary and the report say which
// streams were drawn from, and the default output does not change.
TEST_F(ReplicationBatchTest, CounterStreamsAreNamedInTheSummaryAndTheReport) {
    const Json seeded = RunJson("--until 5000 --replication 3");
    EXPECT_EQ(RunJson("--until 5000 --replication 3 --streams seeded"), seeded);
    EXPECT_FALSE(seeded["run"].contains("streams"));
    const Json counter = RunJson("--until 5000 --replication 3 --streams counter");
    EXPECT_EQ(counter["run"]["streams"], "counter");
    EXPECT_NE(counter["collections"], seeded["collections"]);
    EXPECT_EQ(RunJson("--until 5000 --replication 3 --streams counter"), counter);
    // Ships still come every 20 time units on average, and half of them on each side.
    const double ships = counter["queues"][0]["total_passed"].get<double>();
    // 250 ships are expected. The root of that, about 15.8, is the standard deviation of a Poisson
    // count, so five of them allow roughly 171 to 329.
    EXPECT_NEAR(ships, 5000 / 20.0, 5 * std::sqrt(5000 / 20.0));
    EXPECT_NE(RunJson("--until 5000 --replication 4 --streams counter")["collections"], counter["collections"]);
    EXPECT_EQ(RunJson("--until 2e6 --replication 123456 --streams counter")["run"]["until"], 2e6);

    std::string table;
    ASSERT_EQ(RunBatch("--quiet --until 100 --streams counter", table), 0);
    EXPECT_NE(table.find("\nRandom streams: counter\n"), std::string::npos) << table;
    ASSERT_EQ(RunBatch("--quiet --until 100", table), 0);
    EXPECT_EQ(table.find("Random streams"), std::string::npos) << table;

    const Json batch = RunJson("--quiet --until 1000 --replications 2 --first 5000 --jobs 2 --json --streams counter");
    EXPECT_EQ(batch["streams"], "counter");
    EXPECT_EQ(batch["numbers"], Json::parse("[5000, 5001]"));
    ASSERT_EQ(RunBatch("--quiet --until 1000 --replications 2 --streams counter", table), 0);
    // The closing bracket ties the streams line to the end of the report's heading, so it must
    // follow directly.
    EXPECT_NE(table.find(")\nRandom streams: counter\n"), std::string::npos) << table;

    // Summaries of the two families are not averaged together.
    const auto one = dir_ / "seeded.json", other = dir_ / "counter.json";
    std::ofstream(one) << RunJson("--until 100 --replication 1").dump() << "\n";
    std::ofstream(other) << RunJson("--until 100 --replication 2 --streams counter").dump() << "\n";
    std::string output, errors;
    // The first summary read sets the family, so the error names the second file. "summary 1"
    // counts within that file, not over all of them.
    EXPECT_EQ(RunBatch("--aggregate " + one.string() + " " + other.string(), output, &errors), 1);
    EXPECT_EQ(errors, "halvo-batch: " + other.string() +
                          ": summary 1 drew from the random streams \"counter\", the first summary from the "
                          "model's default: only runs alike are averaged\n");
}

TEST_F(ReplicationBatchTest, AggregationRefusesWhatIsNoMatchingSummary) {
    const auto one = dir_ / "one.json";
    std::ofstream(one) << RunJson("--until 100 --replication 1").dump() << "\n";
    std::ofstream(dir_ / "other.json") << R"({"replication": 2, "clock": 100})"
                                       << "\n";
    std::ofstream(dir_ / "broken.json") << "{\"replication\": 2, \"clock\": \n";
    // A run of another length, and one cut short by a signal (as its summary says).
    std::ofstream(dir_ / "longer.json") << RunJson("--until 200 --replication 2").dump() << "\n";
    Json stopped = RunJson("--until 100 --replication 3");
    // Editing the summary of a finished run gives a stopped one without depending on when a signal
    // arrives.
    stopped["run"]["ended"] = "signal";
    std::ofstream(dir_ / "stopped.json") << stopped.dump() << "\n";
    const struct {
        std::string arguments;
        std::string error;
    } cases[] = {
        {(dir_ / "missing.json").string(),
         "halvo-batch: cannot read " + (dir_ / "missing.json").string() + ": No such file or directory\n"},
        {one.string() + " " + one.string(),
         "halvo-batch: " + one.string() + ": summary 1 repeats replication 1\n"},
        {one.string() + " " + (dir_ / "other.json").string(),
         "halvo-batch: " + (dir_ / "other.json").string() +
             ": summary 1 does not match the first summary at /: \"activations\" is missing\n"},
        {one.string() + " " + (dir_ / "longer.json").string(),
         "halvo-batch: " + (dir_ / "longer.json").string() +
             ": summary 1 ran until 200 with a warm-up of 0, the first summary until 100 with a warm-up of 0: "
             "only runs alike are averaged\n"},
        {(dir_ / "stopped.json").string(),
         "halvo-batch: " + (dir_ / "stopped.json").string() +
             ": summary 1 is of a run stopped before its stop time (ended: \"signal\"): only runs that reached "
             "their stop time are averaged\n"},
        {(dir_ / "broken.json").string(),
         "halvo-batch: " + (dir_ / "broken.json").string() + ": summary 1 is not JSON: "},
    };
    for (const auto& c : cases) {
        std::string output;
        std::string errors;
        EXPECT_EQ(RunBatch("--aggregate " + c.arguments, output, &errors), 1) << c.arguments;
        // Only the start is compared, because after "is not JSON: " comes further detail that this
        // test leaves open.
        EXPECT_EQ(errors.substr(0, c.error.size()), c.error);
        EXPECT_EQ(output, "");
    }
}

TEST_F(ReplicationBatchTest, ASignalEndsTheBatchWithAReportOfTheReplicationsThatEnded) {
    const auto report = dir_ / "report.txt";
    const auto errors = dir_ / "errors.txt";
    const pid_t batch =
        StartBatch({"--quiet", "--until", "1e5", "--replications", "1000", "--jobs", "2"}, report, errors);
    // This must stop the test on failure: kill() with 0 or -1 would signal the test's own process
    // group or every process it may reach.
    ASSERT_GT(batch, 0);
    // Time for some replications to end, while 1000 of this length are far from done with two at a
    // time.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::kill(batch, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(batch, &status, 0), batch);
    // The batch must catch the signal and exit by itself, with 128 + 15 (SIGTERM) = 143, rather
    // than be killed by it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
    const std::string text = ReadFile(report);
    ASSERT_EQ(text.rfind("Means over ", 0), 0u) << text;
    // "Means over " is 11 characters long, so the count starts at index 11, and stoi stops at the
    // space after it: "Means over 12 replications" gives 12. The check above guarantees the
    // prefix. The same count must then appear in the error message.
    const int ended = std::stoi(text.substr(11));
    EXPECT_LT(ended, 1000);
    EXPECT_EQ(WithoutSanitizerNotes(ReadFile(errors)),
              "halvo-batch: stopped by a signal; the report covers the " + std::to_string(ended) +
                  " replications that ended\n");
}

} // namespace
} // namespace halvo::testing
