// The run summary of any model: every model queue and every collection, as a table and as
// JSON, at full precision.

#include <orvek/collections/OrvekCollection.h>
#include <orvek/collections/RunSummary.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/library/HeadlessProgram.h>
#include <orvek/library/OrvekElement.h>
#include <orvek/library/OrvekQueue.h>
#include <orvek/library/OrvekResource.h>

#include "../support/WritableStatus.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace orvek::testing {
namespace {

class Item : public OrvekElement {
public:
    Item() : OrvekElement("Item", &Item::Process) {}
};

// Two queues (one that has had departures, one that has not) and two collections (one
// with observations, one without), the clock at 6.
class RunSummaryTest : public ::testing::Test {
protected:
    HeadlessProgram program;
    OrvekQueue lock{"Lock"};
    OrvekQueue empty{"Empty \"quoted\""};
    OrvekCollection waits{"Waits"};
    OrvekCollection nothing{"Nothing"};
    Item first, second;

    RunSummaryTest() {
        first.EnterQueue(lock);
        orvek::testing::WritableStatus().Clock = 1;
        second.EnterQueue(lock);
        orvek::testing::WritableStatus().Clock = 3;
        first.LeaveQueue(lock);  // waited 3
        second.LeaveQueue(lock); // waited 2
        orvek::testing::WritableStatus().Clock = 6;      // empty since 3: the average length is 5/6 at the clock
        for (double y : {1.0, 2.0, 4.0})
            waits.Collect(Now(), y);
    }
};

TEST_F(RunSummaryTest, TableListsEveryQueueAndCollectionAtFullPrecision) {
    // The standard deviation is the collection's own, sqrt(7/3) to the last bit of its sums.
    EXPECT_EQ(RunSummaryTable(),
              "Clock 6 after 0 activations\n"
              "\n"
              "Name            Length            Avg.Lgth  Min.Lgth  Max.Lgth  Tot.Passed  Direct  Avg. WT  "
              "Min. WT  Max. WT  Since\n"
              "Lock                 0  0.8333333333333334         0         2           2       0      2.5"
              "        2        3      0\n"
              "Empty \"quoted\"       0                   0         0         0           0       0        0"
              "        -        0      0\n"
              "\n"
              "Collection  Count                 Avg                 Std  95%  Min  Max\n"
              "Waits           3  2.3333333333333335  1.5275252316519465    0    1    4\n"
              "Nothing         0                   0                   0    0    -    -\n");
}

TEST_F(RunSummaryTest, JsonHasTheSameNumbersAndNullForWhatDoesNotExist) {
    EXPECT_EQ(
        RunSummaryJson(),
        "{\"clock\": 6, \"activations\": 0, \"queues\": ["
        "{\"name\": \"Lock\", \"length\": 0, \"avg_length\": 0.8333333333333334, \"min_length\": 0, "
        "\"max_length\": 2, \"total_passed\": 2, \"direct\": 0, \"avg_wait\": 2.5, \"min_wait\": 2, "
        "\"max_wait\": 3, \"statistics_start\": 0}, "
        "{\"name\": \"Empty \\\"quoted\\\"\", \"length\": 0, \"avg_length\": 0, \"min_length\": 0, "
        "\"max_length\": 0, \"total_passed\": 0, \"direct\": 0, \"avg_wait\": 0, \"min_wait\": null, "
        "\"max_wait\": 0, \"statistics_start\": 0}], \"collections\": ["
        "{\"title\": \"Waits\", \"count\": 3, \"mean\": 2.3333333333333335, \"std\": 1.5275252316519465, "
        "\"q95\": 0, \"min\": 1, \"max\": 4}, "
        "{\"title\": \"Nothing\", \"count\": 0, \"mean\": 0, \"std\": 0, \"q95\": 0, \"min\": null, "
        "\"max\": null}]}\n");
}

// A resource adds a table and a "resources" field of its own (a model without one has
// neither, as above); its claimants' queue is one of the queues.
TEST_F(RunSummaryTest, AResourceHasARowOfItsOwn) {
    OrvekResource clerks("Clerks", 2);
    const std::string table = RunSummaryTable();
    EXPECT_NE(table.find("Clerks               0                   0         0         0           0       0        0"
                         "        -        0      6\n"
                         "\n"
                         "Resource  Capacity  In use  Avg.InUse  Util.  Acquired\n"
                         "Clerks           2       0          0      0         0\n"
                         "\n"
                         "Collection"),
              std::string::npos)
        << table;
    const std::string json = RunSummaryJson();
    EXPECT_NE(json.find("\"max_wait\": 0, \"statistics_start\": 6}], \"resources\": [{\"name\": \"Clerks\", "
                        "\"capacity\": 2, \"in_use\": 0, \"avg_in_use\": 0, \"utilisation\": 0, "
                        "\"acquisitions\": 0}], \"collections\": ["),
              std::string::npos)
        << json;
}

// Reading the summary does not change the queues: the average is brought up to the clock
// in the summary only.
TEST_F(RunSummaryTest, SummaryLeavesTheQueuesAsTheyAre) {
    const double before = lock.AvgLength();
    const double lastChange = lock.LastChange();
    RunSummaryJson();
    EXPECT_EQ(lock.AvgLength(), before);
    EXPECT_EQ(lock.LastChange(), lastChange);
}

// A summary reads the clock: without a program it is the model error naming it, not a
// summary of a clock at 0.
TEST(RunSummaryDeathTest, WithoutAProgramIsTheModelErrorNamingTheSummary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::pair<const char*, std::string (*)()> summaries[] = {
        {"RunSummaryTable", RunSummaryTable}, {"RunSummaryJson", RunSummaryJson}};
    for (const auto& [name, summary] : summaries)
        EXPECT_EXIT(summary(), ::testing::ExitedWithCode(255),
                    std::string("(^|\n)Error\\(") + name + "\\): no simulation kernel: make the program")
            << name;
}

TEST(RunSummaryNumbers, ShortestTextReadsBackAndJsonHasNoInfinities) {
    EXPECT_EQ(ShortestNumber(0.1), "0.1");
    EXPECT_EQ(ShortestNumber(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(ShortestNumber(1e300), "1e+300");
    EXPECT_EQ(ShortestNumber(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(ShortestNumber(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(JsonString("a\"b\\c\n"), "\"a\\\"b\\\\c\\u000a\"");
}

} // namespace
} // namespace orvek::testing
