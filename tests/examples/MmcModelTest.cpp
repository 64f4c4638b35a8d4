// The M/M/c model: its replications and its parameters. Its coverage of the exact values
// is in MmcCoverageTest.cpp (it takes seconds).

#include <orvek/kernel/Kernel.h>
#include <orvek/library/HeadlessProgram.h>
#include "mmc/ErlangC.h"
#include "mmc/MmcModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace mmc::testing {
namespace {

// The program is built before the model, so the model is destroyed first. The results are returned
// by value while both still live.
MmcResults RunReplication(const MmcParameters& parameters, double until) {
    orvek::HeadlessProgram program;
    MmcModel model(parameters);
    orvek::SetStopTime(until);
    orvek::RunSimulation();
    return model.Results();
}

// The last parameter is the replication: 0 twice, then 1. The doubles are compared with no
// tolerance, because the same streams must give the same run to the last bit.
TEST(MmcModelTest, ReplicationsDrawDifferentStreamsAndRepeatExactly) {
    const MmcResults first = RunReplication({2.4, 1.0, 3, 0}, 2000);
    const MmcResults again = RunReplication({2.4, 1.0, 3, 0}, 2000);
    const MmcResults other = RunReplication({2.4, 1.0, 3, 1}, 2000);
    EXPECT_EQ(first.MeanWait, again.MeanWait);
    EXPECT_EQ(first.Served, again.Served);
    EXPECT_NE(first.MeanWait, other.MeanWait);
}

TEST(MmcModelTest, RefusesParametersWithoutAStableQueue) {
    struct Case {
        MmcParameters p;
        const char* error; // nullptr: accepted
    };
    // The stability bound is strict: 999 is accepted against 1000 x 1.0, while 3 against 3 x 1.0
    // is refused. The replications 2147483646 and 2147483647 lie on either side of the upper
    // limit.
    const Case cases[] = {
        {{2.4, 1.0, 3, 0}, nullptr},
        {{999, 1.0, 1000, 99}, nullptr},
        {{3.0, 1.0, 3, 0},
         "the arrival rate 3 must be below servers x service rate = 3, or the queue grows without end"},
        {{0, 1.0, 3, 0}, "the arrival rate must be a positive number, not 0"},
        {{NAN, 1.0, 3, 0}, "the arrival rate must be a positive number, not nan"},
        {{1, -1.0, 3, 0}, "the service rate must be a positive number, not -1"},
        {{1, INFINITY, 3, 0}, "the service rate must be a positive number, not inf"},
        {{1, 1.0, 0, 0}, "the number of servers must be 1 to 1000, not 0"},
        {{1, 1.0, 1001, 0}, "the number of servers must be 1 to 1000, not 1001"},
        {{1, 1.0, 3, 2147483646}, nullptr},
        {{1, 1.0, 3, -1}, "the replication must be 0 to 2147483646, not -1"},
        {{1, 1.0, 3, 2147483647}, "the replication must be 0 to 2147483646, not 2147483647"},
    };
    // A null error becomes the empty text, which is the answer for accepted parameters.
    for (const Case& c : cases)
        EXPECT_EQ(ValidateParameters(c.p), c.error ? c.error : "");
    orvek::HeadlessProgram program;
    // The constructor refuses by an exception what ValidateParameters refuses by a text. The
    // program exists first, as in RunReplication.
    EXPECT_THROW(MmcModel model({3.0, 1.0, 3, 0}), std::invalid_argument);
}

} // namespace
} // namespace mmc::testing
