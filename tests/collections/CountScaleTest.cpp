// Collections of more observations than a 32-bit count holds: a long headless run reaches
// 2^31 of them. Takes seconds: labelled "scale".

#include <orvek/collections/OrvekCollectionData.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace orvek::testing {
namespace {

TEST(CountScaleTest, CountMeanAndQuantileHoldBeyondTwoToTheThirtyOneObservations) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "two billion observations take minutes under the sanitizers";
#endif
    constexpr std::int64_t count = (std::int64_t{1} << 31) + 1000;
    OrvekCollectionData data;
    data.KeepStatisticsOnly();
    // Values 1, 2 and 3 in turn: mean 2, and the median in the class of the 2s.
    for (std::int64_t i = 0; i < count; ++i)
        data.Collect(0, static_cast<double>(1 + i % 3));
    EXPECT_EQ(data.Count(), count);
    EXPECT_NEAR(data.Mean(), 2.0, 1e-6);
    EXPECT_NEAR(data.StandardDeviation(), 0.8165, 1e-4);
    EXPECT_NEAR(data.Quantile(50), 2.0, 0.05);
}

} // namespace
} // namespace orvek::testing
