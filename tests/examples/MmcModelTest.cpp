// The M/M/c model against its exact values: independent replications, each from its own
// pair of random streams, and a 99% Student-t interval over them.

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

MmcResults RunReplication(const MmcParameters& parameters, double until) {
    orvek::HeadlessProgram program;
    MmcModel model(parameters);
    orvek::SetStopTime(until);
    orvek::RunSimulation();
    return model.Results();
}

struct Interval {
    double mean, halfWidth;
};

// The mean of ten replications with its 99% interval (t for 9 degrees of freedom).
Interval Interval99(const std::vector<double>& values) {
    constexpr double t9 = 3.250;
    double sum = 0;
    for (double v : values)
        sum += v;
    const double mean = sum / values.size();
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    const double sd = std::sqrt(squares / (values.size() - 1));
    return {mean, t9 * sd / std::sqrt(static_cast<double>(values.size()))};
}

void ExpectCovers(const char* what, const std::vector<double>& values, double exact) {
    const Interval i = Interval99(values);
    EXPECT_LE(std::abs(i.mean - exact), i.halfWidth)
        << what << ": " << i.mean << " +- " << i.halfWidth << " misses the exact " << exact;
    // A model with a huge spread would cover anything.
    EXPECT_LT(i.halfWidth, 0.15 * exact) << what << ": " << i.mean << " +- " << i.halfWidth;
    std::printf("%-18s exact %.6f  interval %.6f +- %.6f\n", what, exact, i.mean, i.halfWidth);
}

TEST(MmcModelTest, TenReplicationsCoverTheErlangCValues) {
    const MmcParameters base{2.4, 1.0, 3, 0};
    constexpr double until = 20000;
    std::vector<double> waits, lengths, utilisations;
    for (std::int32_t r = 0; r < 10; ++r) {
        MmcParameters p = base;
        p.Replication = r;
        const MmcResults run = RunReplication(p, until);
        waits.push_back(run.MeanWait);
        lengths.push_back(run.MeanQueueLength);
        utilisations.push_back(run.Utilisation);
        // About lambda * until customers, give or take a few standard deviations.
        EXPECT_NEAR(static_cast<double>(run.Served), 2.4 * until, 5 * std::sqrt(2.4 * until)) << r;
    }
    const ErlangCValues exact = ErlangC(base.ArrivalRate, base.ServiceRate, base.Servers);
    ExpectCovers("mean wait", waits, exact.MeanWait);
    ExpectCovers("mean queue length", lengths, exact.MeanQueueLength);
    ExpectCovers("utilisation", utilisations, exact.Utilisation);
}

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
        {{1, 1.0, 3, -1}, "the replication must be 0 to 99, not -1"},
        {{1, 1.0, 3, 100}, "the replication must be 0 to 99, not 100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateParameters(c.p), c.error ? c.error : "");
    orvek::HeadlessProgram program;
    EXPECT_THROW(MmcModel model({3.0, 1.0, 3, 0}), std::invalid_argument);
}

} // namespace
} // namespace mmc::testing
