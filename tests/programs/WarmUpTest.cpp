// The end of a warm-up resets a model's statistics at its time, before what else happens then.

#include "programs/WarmUp.h"
#include "library/LibraryFixture.h"

#include <gtest/gtest.h>

namespace orvek::testing {
namespace {

class WarmUpTest : public LibraryTest {};

TEST_F(WarmUpTest, StatisticsStartAfreshAtTheEndOfTheWarmUp) {
    OrvekQueue queue("Waiting");
    std::vector<double> resetAt;
    // An item waits from 0 to 4; another from 6 to 10. A warm-up of 5 leaves only the second.
    Actor feeder([&](Actor&) {
        Item first;
        Item second;
        first.EnterQueue(queue);
        Hold(4);
        queue.Remove(&first);
        Hold(2);
        second.EnterQueue(queue);
        Hold(4);
        queue.Remove(&second);
        Hold(10);
    });
    const auto warmUp = StartWarmUp(5, [&] {
        resetAt.push_back(Now());
        queue.ResetStatistics();
    });
    feeder.Start(0);
    SetStopTime(20);
    RunSimulation();
    EXPECT_EQ(resetAt, std::vector<double>{5});
    EXPECT_EQ(queue.TotalPassed(), 1);
    EXPECT_DOUBLE_EQ(queue.AvgWaitingTime(), 4);
    EXPECT_DOUBLE_EQ(queue.StatisticsStart(), 5);
}

TEST_F(WarmUpTest, ResetsBeforeWhatIsScheduledLaterForTheSameTime) {
    std::vector<std::string> order;
    const auto warmUp = StartWarmUp(3, [&] { order.push_back("reset"); });
    Actor model([&](Actor&) {
        Hold(3);
        order.push_back("model");
    });
    model.Start(0);
    RunSimulation();
    EXPECT_EQ(order, (std::vector<std::string>{"reset", "model"}));
}

} // namespace
} // namespace orvek::testing
