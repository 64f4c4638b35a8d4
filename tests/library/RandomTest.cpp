// The seeded random streams: exact variates for the model's seeds and the generator's edges.

#include "library/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvek::testing {
namespace {

TEST(RandomTest, ThreeDrawsFromTheExampleSeed) {
    std::int32_t seed = 520623;
    EXPECT_NEAR(NextRandom(seed), 0.0745878, 5e-8);
    EXPECT_EQ(seed, static_cast<std::int32_t>((520623LL * 16807) % 2147483648LL));
    EXPECT_NEAR(NextRandom(seed), 0.5978446, 5e-8);
    EXPECT_NEAR(NextRandom(seed), 0.9736949, 5e-8);
}

TEST(RandomTest, DistributionsDrawOneStepPerSampleAndKeepTheirMean) {
    TDistribution plain(520623);
    EXPECT_EQ(plain.CurrentSeed(), 520623);
    EXPECT_EQ(plain.Mean(), 0);
    const double first = plain.Sample();
    EXPECT_EQ(plain.CurrentSeed(), static_cast<std::int32_t>((520623LL * 16807) % 2147483648LL));
    EXPECT_EQ(first, plain.CurrentSeed() / 2147483647.0);

    TUniformDistribution length(31659442, 15, 30);
    EXPECT_EQ(length.Mean(), 22.5);
    EXPECT_NEAR(length.Sample(), 15 * 0.7784835 + 15, 1e-5);
    for (int i = 0; i < 1000; ++i) {
        const double sample = length.Sample();
        ASSERT_GE(sample, 15);
        ASSERT_LE(sample, 30);
    }
    EXPECT_EQ(length.Mean(), 22.5);

    TExponentialDistribution arrival(520623, 20);
    EXPECT_EQ(arrival.Mean(), 20);
    EXPECT_NEAR(arrival.Sample(), -20 * std::log(0.0745878), 1e-4);
}

TEST(RandomTest, SideStreamOfTheModelStartsLeftThenRight) {
    std::int32_t side = 20746501;
    EXPECT_NEAR(NextRandom(side), 0.3698, 5e-5);
    EXPECT_NEAR(NextRandom(side), 0.8520, 5e-5);
}

TEST(RandomTest, EdgesOfTheGenerator) {
    // A negative seed is its residue modulo 2^31.
    std::int32_t negative = -1, positive = 2147483647;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(NextRandom(negative), NextRandom(positive));
    // Seed 0 (and -2^31) stays at 0.
    std::int32_t zero = 0, lowest = INT32_MIN;
    EXPECT_EQ(NextRandom(zero), 0);
    EXPECT_EQ(NextRandom(lowest), 0);
    EXPECT_EQ(lowest, 0);
    // The uniform formula also serves a reversed interval.
    TUniformDistribution reversed(31659442, 30, 15);
    const double sample = reversed.Sample();
    EXPECT_GE(sample, 15);
    EXPECT_LE(sample, 30);
    EXPECT_NEAR(sample, 30 - 15 * 0.7784835, 1e-5);
}

// A stream that reaches 2^31 - 1 gives exactly 1, and an exponential sample of 0.
TEST(RandomTest, ExponentialOfAVariateOfOneIsZero) {
    // Find the seed whose next state is 2^31 - 1: 16807 * s = 2^31 - 1 (mod 2^31).
    // 16807 is odd, so it has an inverse modulo 2^31.
    std::uint64_t inverse = 1;
    for (int i = 0; i < 31; ++i)
        inverse = (inverse * (2 - 16807 * inverse)) & 0x7FFFFFFF;
    const auto seed = static_cast<std::int32_t>((inverse * 0x7FFFFFFFULL) & 0x7FFFFFFF);
    std::int32_t probe = seed;
    ASSERT_EQ(NextRandom(probe), 1.0);
    TExponentialDistribution exponential(seed, 20);
    EXPECT_EQ(exponential.Sample(), 0.0);
}

} // namespace
} // namespace orvek::testing
