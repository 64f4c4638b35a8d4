// The M/M/c example against its exact values (Erlang C), with intervals narrow enough to
// catch a model fault that moves the mean wait by 3%; and the replication report's intervals
// against M/M/1 (the example with one server): many intervals of ten replications each,
// every one from counter-based streams of its own. About 95% of the intervals must cover the
// exact mean wait and mean queue length, and a model whose service is 3% longer than the one
// the exact values are of must be caught.

#include <orvek/kernel/Kernel.h>
#include <orvek/library/HeadlessProgram.h>
#include "mmc/ErlangC.h"
#include "mmc/MmcModel.h"
#include "programs/ReplicationReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace mmc::testing {
namespace {

// One replication to `until`, its statistics reset at `warmup` (if above 0): the queue
// starts empty, and the warm-up lets it reach its long-run state.
MmcResults RunReplication(const MmcParameters& parameters, double warmup, double until) {
    orvek::HeadlessProgram program;
    MmcModel model(parameters);
    if (warmup > 0) {
        orvek::SetStopTime(warmup);
        orvek::RunSimulation();
        model.ResetStatistics();
    }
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
    // Narrow enough that a fault moving the value by 3% lies outside: the interval's centre
    // wanders by about a third of its half-width (1.3% here).
    EXPECT_LT(i.halfWidth, 0.015 * exact) << what << ": " << i.mean << " +- " << i.halfWidth;
    std::printf("%-18s exact %.6f  interval %.6f +- %.6f (%.2f%%)\n", what, exact, i.mean, i.halfWidth,
                100 * i.halfWidth / exact);
}

// Ten replications of 2.4 million customers each: the interval on the mean wait is about
// +-1.3% (with ten of 48,000 customers it was +-7.3%, and a fault moving the wait by -10% or
// +4% passed). Service times 0.4% longer or shorter (the wait 2.9% longer or 2.8% shorter)
// are caught.
TEST(MmcModelTest, TenReplicationsCoverTheErlangCValues) {
    const MmcParameters base{2.4, 1.0, 3, 0};
    constexpr double until = 1'000'000;
    std::vector<double> waits, lengths, utilisations;
    for (std::int32_t r = 0; r < 10; ++r) {
        MmcParameters p = base;
        p.Replication = r;
        const MmcResults run = RunReplication(p, 0, until);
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

struct Coverage {
    int intervals = 0;
    int waitCovered = 0;
    int lengthCovered = 0;
};

// `intervals` reports of `perInterval` replications each (replication numbers following on
// from one interval to the next), at service rate `serviceRate`, against the exact values of
// service rate 1. Each replication runs to `until`, after a warm-up of 100 (for a load of
// 0.5 the transient lasts a few dozen time units).
Coverage Study(int intervals, int perInterval, double serviceRate, double until) {
    constexpr double arrivalRate = 0.5, warmup = 100;
    const ErlangCValues exact = ErlangC(arrivalRate, 1.0, 1);
    Coverage coverage;
    std::int32_t replication = 0;
    for (int i = 0; i < intervals; ++i) {
        orvek::ReplicationReport report;
        for (int r = 0; r < perInterval; ++r, ++replication) {
            const MmcResults run = RunReplication({arrivalRate, serviceRate, 1, replication}, warmup, until);
            report.Add({{"replication", replication},
                        {"meanWait", run.MeanWait},
                        {"meanQueueLength", run.MeanQueueLength}});
        }
        const auto statistics = report.ToJson()["statistics"];
        const auto covers = [&statistics](const char* name, double value) {
            const auto& estimate = statistics[name];
            return std::abs(estimate["mean"].get<double>() - value) <= estimate["half_width"].get<double>();
        };
        ++coverage.intervals;
        coverage.waitCovered += covers("meanWait", exact.MeanWait);
        coverage.lengthCovered += covers("meanQueueLength", exact.MeanQueueLength);
    }
    return coverage;
}

// The counts of `intervals` Bernoulli trials of probability 0.95 lie within these bounds but
// for a chance of about 1 in 1,000 (3.3 standard deviations either side).
struct Bounds {
    double low, high;
};
Bounds BinomialBounds(int intervals) {
    const double mean = 0.95 * intervals, sd = std::sqrt(intervals * 0.95 * 0.05);
    return {mean - 3.3 * sd, mean + 3.3 * sd};
}

// 1,500 intervals: the bounds are 93.1% to 96.9%, so intervals 13% too narrow (a normal
// quantile in place of Student's t for ten replications) cover too rarely to pass.
TEST(ReplicationCoverageTest, IntervalsCoverTheExactValuesOfMM1AsOftenAsTheyShould) {
    constexpr int intervals = 1500;
    const Bounds bounds = BinomialBounds(intervals);
    const Coverage fair = Study(intervals, 10, 1.0, 1100);
    std::printf("exact service: wait covered %d, queue length covered %d of %d (bounds %.1f to %.1f)\n",
                fair.waitCovered, fair.lengthCovered, intervals, bounds.low, bounds.high);
    EXPECT_GE(fair.waitCovered, bounds.low);
    EXPECT_LE(fair.waitCovered, bounds.high);
    EXPECT_GE(fair.lengthCovered, bounds.low);
    EXPECT_LE(fair.lengthCovered, bounds.high);
}

// Service 3% longer: the mean wait is 9% longer than the exact value, and the intervals must
// say so by missing it far more often than 5% of the time.
TEST(ReplicationCoverageTest, IntervalsOfAModelWithServiceThreePercentLongerMissTooOften) {
    constexpr int intervals = 200;
    const Bounds bounds = BinomialBounds(intervals);
    const Coverage biased = Study(intervals, 10, 1.0 / 1.03, 2100);
    std::printf("service 3%% longer: wait covered %d, queue length covered %d of %d (bounds %.1f to %.1f)\n",
                biased.waitCovered, biased.lengthCovered, intervals, bounds.low, bounds.high);
    EXPECT_LT(biased.waitCovered, bounds.low);
    EXPECT_LT(biased.lengthCovered, bounds.low);
}

} // namespace
} // namespace mmc::testing
