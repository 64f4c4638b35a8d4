// The report over replications: means and intervals against values worked out by hand, the
// summaries it refuses, and reading JSON lines.

#include "programs/ReplicationReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace orvek::testing {
namespace {

using Json = nlohmann::ordered_json;

// A summary with one queue and one collection. The clock is the same and "max" is null in whatever
// is built here, so a test gets a constant and a statistic without values along with the two
// numbers it varies.
Json Summary(int replication, double wait, double count, const char* name = "Lock") {
    return {{"replication", replication},
            {"clock", 1000},
            {"queues", {{{"name", name}, {"avg_wait", wait}}}},
            {"collections", {{{"title", "Passing time"}, {"count", count}, {"max", nullptr}}}}};
}

TEST(ReplicationReportTest, MeansAndStudentTIntervalsMatchHandWorkedValues) {
    ReplicationReport report;
    // avg_wait 1, 2, 3, 4: mean 2.5, standard deviation sqrt(5/3) = 1.2909944;
    // t(0.975, 3) = 3.1824463, half-width 3.1824463 * 1.2909944 / 2 = 2.0542603.
    report.Add(Summary(4, 1, 10));
    // The replications come in as 4, 7, 5, 6; the set and the "numbers" array must still list them
    // in ascending order.
    report.Add(Summary(7, 2, 10));
    report.Add(Summary(5, 3, 10));
    report.Add(Summary(6, 4, 10));
    EXPECT_EQ(report.Count(), 4u);
    EXPECT_EQ(report.Replications(), (std::set<std::int64_t>{4, 5, 6, 7}));

    const Json json = report.ToJson();
    EXPECT_EQ(json["replications"], 4);
    EXPECT_EQ(json["numbers"], Json::parse("[4, 5, 6, 7]"));
    EXPECT_EQ(json["confidence"], 0.95);
    // "statistics" has the shape of a summary: the same path leads to the queue's avg_wait, but
    // the number there is replaced by an object with mean, half_width and n.
    const Json& wait = json["statistics"]["queues"][0]["avg_wait"];
    EXPECT_DOUBLE_EQ(wait["mean"].get<double>(), 2.5);
    // The half-width is t * s / sqrt(n); with four values sqrt(n) is the 2 in the hand
    // calculation.
    EXPECT_NEAR(wait["half_width"].get<double>(), 2.0542603, 1e-6);
    EXPECT_EQ(wait["n"], 4);
    // Names stay; a number that is the same everywhere has no spread; one that no
    // replication had has neither mean nor interval.
    EXPECT_EQ(json["statistics"]["queues"][0]["name"], "Lock");
    // The replication number identifies a summary, so it is listed under "numbers" and not
    // averaged.
    EXPECT_FALSE(json["statistics"].contains("replication"));
    EXPECT_EQ(json["statistics"]["clock"], Json::parse(R"({"mean": 1000.0, "half_width": 0.0, "n": 4})"));
    EXPECT_EQ(json["statistics"]["collections"][0]["max"],
              Json::parse(R"({"mean": null, "half_width": null, "n": 0})"));

    const std::string table = report.ToTable();
    EXPECT_EQ(table.rfind("Means over 4 replications with their 95% confidence intervals (Student t)\n", 0),
              0u)
        << table;
    // A table row is labelled by its path, with the entry's name or title in place of its array
    // index. A null mean or half-width shows as a dash, as in the "max" row below.
    EXPECT_NE(table.find("queues Lock avg_wait                      2.5        2.05426      4\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("collections Passing time max                -              -      0\n"),
              std::string::npos)
        << table;
}

// Near 1e16 neighbouring doubles are 2 apart, so adding 0.1 or 0.7 there is lost. Summed from left
// to right these waits give 0.3, and from right to left 0.1. A plain running sum in order of
// arrival would therefore fail this test.
TEST(ReplicationReportTest, TheOrderOfTheSummariesDoesNotChangeALastDigit) {
    // Values whose sums round differently in different orders.
    const double waits[] = {0.1, 1e16, 0.7, -1e16, 0.3};
    ReplicationReport forward;
    ReplicationReport backward;
    for (int r = 0; r < 5; ++r) {
        forward.Add(Summary(r, waits[r], r));
        // The index 4 - r is used for number, wait and count alike, so both reports hold the same
        // five summaries and differ just in the order of adding.
        backward.Add(Summary(4 - r, waits[4 - r], 4 - r));
    }
    EXPECT_EQ(forward.ToJson(), backward.ToJson());
    EXPECT_EQ(forward.ToTable(), backward.ToTable());
}

// The sum of two of these values, 3.4e308, is beyond the largest double, about 1.8e308, so summing
// before dividing would give infinity.
TEST(ReplicationReportTest, NumbersNearTheLargestDoubleAverageToThemselves) {
    ReplicationReport report;
    report.Add(Summary(0, 1.7e308, 1));
    report.Add(Summary(1, 1.7e308, 1));
    report.Add(Summary(2, 1.6e308, 1));
    const Json wait = report.ToJson()["statistics"]["queues"][0]["avg_wait"];
    // The expected mean is itself worked out by dividing first, which keeps each step in range.
    EXPECT_DOUBLE_EQ(wait["mean"].get<double>(), 1.7e308 / 3 * 2 + 1.6e308 / 3);
    // The deviations are around 1e307, so their squares would overflow too. The half-width is
    // about 4.303 * 5.77e306 / sqrt(3) = 1.43e307, so the bound also rules out a spread lost to
    // zero.
    EXPECT_GT(wait["half_width"].get<double>(), 1e307);
}

// A null counts neither as zero nor towards n: of null and 7 the mean is 7 with n 1. One value
// leaves no degrees of freedom for a standard deviation, so the half-width is null.
TEST(ReplicationReportTest, NullsAreLeftOutAndOneValueHasNoInterval) {
    ReplicationReport report;
    Json first = Summary(0, 5, 1);
    first["queues"][0]["avg_wait"] = nullptr;
    report.Add(first);
    report.Add(Summary(1, 7, 1));
    const Json wait = report.ToJson()["statistics"]["queues"][0]["avg_wait"];
    EXPECT_EQ(wait, Json::parse(R"({"mean": 7.0, "half_width": null, "n": 1})"));
}

// The first summary added sets the shape for the rest: member names, array lengths, texts, and
// where numbers stand. The message gives the path of the mismatch, with / for the top level.
TEST(ReplicationReportTest, RefusesSummariesThatDoNotMatchTheFirst) {
    struct Case {
        const char* name;
        Json summary;
        const char* error;
    };
    Json missing = Summary(1, 1, 1);
    missing.erase("clock");
    Json added = Summary(1, 1, 1);
    added["extra"] = 1;
    Json longer = Summary(1, 1, 1);
    // The second entry is a copy of the first, so the length of the array is the one thing that
    // differs.
    longer["queues"].push_back(longer["queues"][0]);
    Json text = Summary(1, 1, 1);
    text["clock"] = "late";
    const Case cases[] = {
        {"missing", missing, "does not match the first summary at /: \"clock\" is missing"},
        {"added", added, "does not match the first summary at /: \"extra\" is new"},
        {"longer", longer, "does not match the first summary at /queues: 2 entries instead of 1"},
        {"renamed", Summary(1, 1, 1, "Gate"),
         "does not match the first summary at /queues/0/name: \"Gate\" instead of \"Lock\""},
        {"text", text, "does not match the first summary at /clock: a number was expected, not \"late\""},
        {"twice", Summary(0, 1, 1), "repeats replication 0"},
        {"negative", Summary(-1, 1, 1), "has a \"replication\" that is not a whole number of 0 or more: -1"},
        {"array", Json::array(), "is not a JSON object: []"},
    };
    // A fresh report for each case keeps one refusal from affecting the next.
    for (const Case& c : cases) {
        ReplicationReport report;
        report.Add(Summary(0, 1, 1));
        try {
            report.Add(c.summary);
            ADD_FAILURE() << c.name << " was taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), c.error) << c.name;
        }
        // The refused summary left nothing behind.
        EXPECT_EQ(report.Count(), 1u) << c.name;
        // Count alone would miss a summary merged halfway before the mismatch was found; n shows
        // that no value of it was kept.
        EXPECT_EQ(report.ToJson()["statistics"]["queues"][0]["avg_wait"]["n"], 1) << c.name;
    }
}

// How a run went, as the batch program ends every summary with it.
Json RunOf(double until, double warmup, const char* ended = "stop time", bool reached = true) {
    return Json{{"until", until}, {"warmup", warmup}, {"ended", ended}, {"warmup_reached", reached}};
}

// Takes the summary by value, so the caller's copy stays without "run".
Json WithRun(Json summary, Json run) {
    summary["run"] = std::move(run);
    return summary;
}

// The cases are added after a first run until 1000 with a warm-up of 100. Each differs from it in
// one respect, so the message shows which check refused it.
TEST(ReplicationReportTest, RefusesStoppedRunsAndRunsOfAnotherLengthOrWarmUp) {
    const struct {
        const char* name;
        Json summary;
        const char* error;
    } cases[] = {
        {"signal", WithRun(Summary(1, 1, 1), RunOf(1000, 100, "signal")),
         "is of a run stopped before its stop time (ended: \"signal\"): only runs that reached their stop "
         "time are averaged"},
        {"server", WithRun(Summary(1, 1, 1), RunOf(1000, 100, "server")),
         "is of a run stopped before its stop time (ended: \"server\"): only runs that reached their stop "
         "time are averaged"},
        {"warm-up", WithRun(Summary(1, 1, 1), RunOf(1000, 100, "stop time", false)),
         "is of a run that ended before its warm-up did: only runs that reached their stop time are averaged"},
        {"shorter", WithRun(Summary(1, 1, 1), RunOf(500, 100)),
         "ran until 500 with a warm-up of 100, the first summary until 1000 with a warm-up of 100: only runs "
         "alike are averaged"},
        {"warmed longer", WithRun(Summary(1, 1, 1), RunOf(1000, 200)),
         "ran until 1000 with a warm-up of 200, the first summary until 1000 with a warm-up of 100: only runs "
         "alike are averaged"},
        {"silent", Summary(1, 1, 1), "does not say how its run went (\"run\"), unlike the first summary"},
        {"malformed", WithRun(Summary(1, 1, 1), Json{{"until", 1000}}),
         "has a \"run\" without \"until\", \"warmup\", \"ended\" and \"warmup_reached\": {\"until\":1000}"},
    };
    // Gives the message of the refusal, or "taken" when the summary was accepted, so that a wrong
    // acceptance shows up as a plain text mismatch.
    const auto refusal = [](ReplicationReport& report, const Json& summary) -> std::string {
        try {
            report.Add(summary);
        } catch (const std::invalid_argument& error) {
            return error.what();
        }
        return "taken";
    };
    for (const auto& c : cases) {
        ReplicationReport report;
        report.Add(WithRun(Summary(0, 1, 1), RunOf(1000, 100)));
        EXPECT_EQ(refusal(report, c.summary), c.error) << c.name;
        EXPECT_EQ(report.Count(), 1u) << c.name;
    }
    // A stopped run is refused as the first summary too, and a summary from before summaries
    // said how their runs went is refused beside one that does.
    ReplicationReport first;
    // With nothing to compare against, the refusal must come from how the run ended, not from a
    // difference to the first summary.
    EXPECT_THROW(first.Add(WithRun(Summary(0, 1, 1), RunOf(1000, 0, "signal"))), std::invalid_argument);
    ReplicationReport old;
    old.Add(Summary(0, 1, 1));
    // The reverse of the "silent" case: here the first summary has no "run" and the second does.
    EXPECT_THROW(old.Add(WithRun(Summary(1, 1, 1), RunOf(1000, 0))), std::invalid_argument);

    // Runs alike are averaged, and "run" is not.
    ReplicationReport alike;
    alike.Add(WithRun(Summary(0, 1, 1), RunOf(1000, 100)));
    alike.Add(WithRun(Summary(1, 3, 3), RunOf(1000, 100)));
    EXPECT_EQ(alike.Count(), 2u);
    EXPECT_FALSE(alike.ToJson()["statistics"].contains("run"));
    // The waits 1 and 3 average to 2, so both summaries were really merged.
    EXPECT_EQ(alike.ToJson()["statistics"]["queues"][0]["avg_wait"]["mean"], 2);
}

// Summaries are told apart by where a JSON value ends, not by line: the blank line is skipped and
// the third object runs over two lines. Input of nothing but white space gives an empty result,
// not an error.
TEST(ReplicationReportTest, ReadsJsonLinesAndNamesWhatIsNotASummary) {
    std::istringstream lines("{\"a\": 1}\n{\"a\": 2}\n\n  {\"a\":\n 3}\n");
    const auto summaries = ReadSummaries(lines, "runs.jsonl");
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_EQ(summaries[2]["a"], 3);

    std::istringstream empty("  \n");
    EXPECT_TRUE(ReadSummaries(empty, "empty").empty());

    // The object is level 1 and its opening text takes 6 bytes. The brackets at bytes 7 to 69
    // reach level 64, so the one at byte 70 is the first too deep.
    const std::string deep = "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    // A hundred brackets exceed the limit of 64, so this would be refused if those inside a string
    // were counted.
    const std::string quoted = "{\"a\": \"" + std::string(100, '[') + "\"}";
    std::istringstream brackets(quoted);
    EXPECT_EQ(ReadSummaries(brackets, "quoted").size(), 1u); // brackets in a string are text
    const struct {
        std::string text;
        const char* start;
    } bad[] = {
        {deep, "runs.jsonl: nests deeper than 64 levels at byte 70\n"},
        {"{\"a\": 1}\n{\"a\": ", "runs.jsonl: summary 2 is not JSON: "},
        {"{\"a\": 1} [1, 2]", "runs.jsonl: summary 2 is not a JSON object"},
        {"Segmentation fault\n", "runs.jsonl: summary 1 is not JSON: "},
    };
    for (const auto& b : bad) {
        std::istringstream input(b.text);
        try {
            ReadSummaries(input, "runs.jsonl");
            // Cuts the text short, since the deep case is over 200000 characters long.
            ADD_FAILURE() << b.text.substr(0, 80);
        } catch (const std::invalid_argument& error) {
            // The message gets a newline so that an expected text ending in one must match it
            // whole. The others are matched as a beginning, which leaves the JSON parser's own
            // wording open.
            EXPECT_EQ((std::string(error.what()) + "\n").rfind(b.start, 0), 0u) << error.what();
        }
    }
}

} // namespace
} // namespace orvek::testing
