// Replications of the ship lock: their seeds, and whole runs of them; the end of a warm-up.

#include <orvek/collections/RunSummary.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/library/HeadlessProgram.h>
#include "programs/WarmUp.h"
#include "model/HalvoUnit.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace halvo::testing {
namespace {

// The summary of a whole run, with its replication and warm-up.
std::string RunSummary(std::int32_t replication, double until, double warmUp = 0) {
    orvek::HeadlessProgram program;
    HalvoModel model(replication);
    std::unique_ptr<orvek::WarmUp> warmUpElement;
    if (warmUp > 0) warmUpElement = orvek::StartWarmUp(warmUp, [&model] { model.ResetStatistics(); });
    orvek::SetStopTime(until);
    orvek::RunSimulation();
    return orvek::RunSummaryJson();
}

TEST(ReplicationTest, ReplicationZeroIsTheModelsOwnRunAndTheOthersAreJumpedOn) {
    for (std::int32_t seed : {520623, 31659442, 20746501}) {
        EXPECT_EQ(ReplicationSeed(seed, 0), seed);
        EXPECT_EQ(ReplicationSeed(seed, 7), orvek::JumpedSeed(seed, 7 * ReplicationJump));
    }
    EXPECT_THROW(ReplicationSeed(520623, -1), std::invalid_argument);
    EXPECT_THROW(ReplicationSeed(520623, MaxReplication + 1), std::invalid_argument);
    EXPECT_NO_THROW(ReplicationSeed(520623, MaxReplication));

    const std::string plain = [] {
        orvek::HeadlessProgram program;
        HalvoModel model;
        orvek::SetStopTime(20000);
        orvek::RunSimulation();
        return orvek::RunSummaryJson();
    }();
    EXPECT_EQ(RunSummary(0, 20000), plain);
    const std::string first = RunSummary(1, 20000);
    EXPECT_EQ(RunSummary(1, 20000), first);
    EXPECT_NE(first, plain);
    EXPECT_NE(RunSummary(MaxReplication, 20000), first);
}

TEST(ReplicationTest, ARunOfTheLongestReplicationLengthTakesFarFewerDrawsThanAJump) {
    // A draw of each stream per ship: every ship that came is waiting, in the lock, or has
    // passed (and then in a waiting-time collection).
    orvek::HeadlessProgram program;
    HalvoModel model;
    orvek::SetStopTime(ReplicationUntil);
    orvek::RunSimulation();
    std::int64_t ships = model.Collection(WaitingLeft).Count() + model.Collection(WaitingRight).Count();
    for (int q : {LeftArrivals, RightArrivals})
        ships += model.Queue(q).Length();
    EXPECT_GT(ships, 45000);
    EXPECT_LT(ships, ReplicationJump / 2);
}

TEST(ReplicationTest, AWarmUpLeavesOnlyWhatFollowsIt) {
    // The passing times observed from 5000 on, in a run without a warm-up.
    std::int64_t afterWarmUp = 0;
    {
        orvek::HeadlessProgram program;
        HalvoModel model;
        orvek::SetStopTime(20000);
        orvek::RunSimulation();
        for (const auto& o : model.Collection(PassingTime).Observations())
            afterWarmUp += o.X >= 5000;
    }
    orvek::HeadlessProgram program;
    HalvoModel model;
    const auto warmUp = orvek::StartWarmUp(5000, [&model] { model.ResetStatistics(); });
    orvek::SetStopTime(20000);
    orvek::RunSimulation();
    EXPECT_EQ(model.Collection(PassingTime).Count(), afterWarmUp);
    EXPECT_GE(model.Collection(PassingTime).Observations().front().X, 5000);
    for (const auto& queue : model.ModelQueues)
        EXPECT_EQ(queue->StatisticsStart(), 5000) << queue->Name();
}

} // namespace
} // namespace halvo::testing
