// Running statistics: mean, sample standard deviation, extremes, positions, clearing.

#include <orvek/collections/OrvekCollection.h>
#include <orvek/collections/OrvekCollectionData.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace orvek::testing {
namespace {

// Collects the values in order at x = 10, 20, 30 and so on; x is raised before the call, so no
// observation lies at 0. Mean and deviation are taken from y alone, so the spacing has no effect
// on the expected results.
void CollectAll(OrvekCollectionData& c, const std::vector<double>& values) {
    double x = 0;
    for (double y : values)
        c.Collect(x += 10, y);
}

// The expected deviation is that of a sample, with divisor n - 1. With fewer than two values it is
// 0 and not a division by zero.
struct StatisticsCase {
    std::string name;
    std::vector<double> values;
    double mean;
    double deviation;
};

class Statistics : public ::testing::TestWithParam<StatisticsCase> {};

TEST_P(Statistics, MeanAndSampleStandardDeviation) {
    const StatisticsCase& c = GetParam();
    OrvekCollectionData data;
    CollectAll(data, c.values);
    EXPECT_EQ(data.Count(), static_cast<int>(c.values.size()));
    // The tolerance grows with the size of the mean, because the rounding error of a sum does too:
    // around 1e9 it is 1e-3, around 5 it is 5e-12.
    EXPECT_NEAR(data.Mean(), c.mean, 1e-12 * std::max(1.0, std::fabs(c.mean)));
    const double deviation = data.StandardDeviation();
    // Rounding can push the difference of the sums below zero, and the square root of that would
    // be NaN. This check names that failure directly.
    EXPECT_FALSE(std::isnan(deviation));
    EXPECT_NEAR(deviation, c.deviation, 1e-9);
}

// In Eight the squared distances from 5 add up to 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16 = 32, divided by
// 7. In NearConstantLarge the squares are near 1e18, where neighbouring doubles are 128 apart, so
// a spread of 1 cannot be recovered from sums of squares; the expected 1 is sqrt((1 + 0 + 1) / 2).
// NearConstantSmallSpread gives (2.25 + 0.25 + 0.25 + 2.25) / 3 = 5/3 under the root.
INSTANTIATE_TEST_SUITE_P(
    Cases, Statistics,
    ::testing::Values(StatisticsCase{"Empty", {}, 0, 0}, StatisticsCase{"One", {5}, 5, 0},
                      StatisticsCase{"Two", {1, 3}, 2, std::sqrt(2.0)},
                      StatisticsCase{"Negative", {-3, -1}, -2, std::sqrt(2.0)},
                      // divisor n - 1: the population deviation of these is exactly 2
                      StatisticsCase{"Eight", {2, 4, 4, 4, 5, 5, 7, 9}, 5, std::sqrt(32.0 / 7)},
                      // the difference of the sums comes out slightly negative here
                      StatisticsCase{"EqualTenths", {0.1, 0.1, 0.1}, 0.1, 0},
                      StatisticsCase{"EqualMany", std::vector<double>(1000, -7.7), -7.7, 0},
                      // the difference of the sums loses every digit here and gives 0
                      StatisticsCase{"NearConstantLarge", {1e9, 1e9 + 1, 1e9 + 2}, 1e9 + 1, 1},
                      StatisticsCase{"NearConstantSmallSpread",
                                     {1e6 + 1, 1e6 + 2, 1e6 + 3, 1e6 + 4},
                                     1e6 + 2.5,
                                     std::sqrt(5.0 / 3)}),
    [](const auto& info) { return info.param.name; });

// A NaN would make every statistic after it NaN (and the deviation 0): refused at once.
TEST(StatisticsDeathTest, AnObservationThatIsNotAFiniteNumberIsFatalNamingTheCollection) {
    struct Case {
        double x, y;
        const char* message;
    };
    const double nan = std::nan(""), inf = INFINITY;
    // The messages are regular expressions, hence the escaped parentheses, and may match anywhere
    // in the error output. The last row shows that x is checked as well as y.
    const Case cases[] = {
        {1, nan, "Error\\(Collect\\): nan is not a finite number \\(collection Waiting time\\)"},
        {1, inf, "Error\\(Collect\\): inf is not a finite number \\(collection Waiting time\\)"},
        {1, -inf, "Error\\(Collect\\): -inf is not a finite number"},
        {nan, 1, "Error\\(Collect\\): nan is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The statement runs in a child process, so the fatal exit does not end the loop and each
        // row gets a new collection. The valid observation before it shows that the exit comes
        // from the refused one.
        EXPECT_EXIT(
            {
                OrvekCollection collection("Waiting time");
                collection.Collect(0, 1);
                collection.Collect(c.x, c.y);
            },
            ::testing::ExitedWithCode(255), c.message);
    }
}

// The extremes start the wrong way round, smallest high and largest low, so that an ordinary first
// observation replaces both without a special case. A quantile width of -1 means that no classes
// exist yet; 0 would not do, since equal values give a real width of 0.
TEST(StatisticsInitial, FieldsStartAsDocumented) {
    OrvekCollectionData data;
    EXPECT_EQ(data.Count(), 0);
    EXPECT_EQ(data.SmallestX(), 1.7E307);
    EXPECT_EQ(data.LargestX(), -1.7E307);
    EXPECT_EQ(data.SmallestY(), 1.7E307);
    EXPECT_EQ(data.LargestY(), -1.7E307);
    EXPECT_EQ(data.Color(), 255);
    EXPECT_EQ(data.QuantileWidth(), -1);
    EXPECT_EQ(data.Figure(), nullptr);
    EXPECT_EQ(data.StatusBar(), nullptr);
    EXPECT_TRUE(data.CSVFile().empty());
}

// The extremes lie neither at the first nor at the last observation, so taking an end of the list
// would fail. The sum is 2 + 8 - 4 + 1 = 7.
TEST(StatisticsExtremes, TrackSmallestAndLargestOfBothCoordinates) {
    OrvekCollectionData data;
    data.Collect(5, 2);
    data.Collect(3, 8);
    data.Collect(9, -4);
    data.Collect(7, 1);
    EXPECT_EQ(data.SmallestX(), 3);
    EXPECT_EQ(data.LargestX(), 9);
    EXPECT_EQ(data.SmallestY(), -4);
    EXPECT_EQ(data.LargestY(), 8);
    EXPECT_EQ(data.SumY(), 7);
    EXPECT_EQ(data.SumSquaresY(), 4 + 64 + 16 + 1);
    ASSERT_EQ(data.Observations().size(), 4u);
    // Observations stay in the order they were collected and are not sorted by X: the third one is
    // still (9, -4).
    EXPECT_EQ(data.Observations()[2].X, 9);
    EXPECT_EQ(data.Observations()[2].Y, -4);
}

struct PositionCase {
    std::int32_t index;
    double x;
    double y;
};

class GetValue : public ::testing::TestWithParam<PositionCase> {};

// An index outside the list is not an error: both outputs are set to 0. They start at -99 so that
// outputs left untouched would be noticed.
TEST_P(GetValue, AnswersTheObservationOrZeroOutsideTheList) {
    OrvekCollectionData data;
    data.Collect(1.5, 10);
    data.Collect(2.5, 20);
    data.Collect(3.5, 30);
    double x = -99, y = -99;
    data.GetValue(GetParam().index, x, y);
    EXPECT_EQ(x, GetParam().x);
    EXPECT_EQ(y, GetParam().y);
}

// The positions next to both ends catch a check that is off by one. The extreme integers would
// expose index arithmetic that overflows before the range is tested.
INSTANTIATE_TEST_SUITE_P(Positions, GetValue,
                         ::testing::Values(PositionCase{0, 1.5, 10}, PositionCase{2, 3.5, 30},
                                           PositionCase{-1, 0, 0}, PositionCase{3, 0, 0},
                                           PositionCase{INT_MIN, 0, 0}, PositionCase{INT_MAX, 0, 0}));

// Clearing drops the observations and everything computed from them: the statistics after
// clearing are those of the observations made since.
TEST(ClearValues, StartsTheStatisticsAfresh) {
    OrvekCollectionData cleared;
    // More than 100 observations, so that the quantile classes exist and clearing has to discard
    // them too.
    for (int i = 0; i < 150; ++i)
        cleared.Collect(i, 1000 + i);
    cleared.ClearValues();

    EXPECT_EQ(cleared.Count(), 0);
    EXPECT_TRUE(cleared.Observations().empty());
    EXPECT_EQ(cleared.Mean(), 0);
    EXPECT_EQ(cleared.StandardDeviation(), 0);
    EXPECT_EQ(cleared.Quantile(95), 0);
    EXPECT_EQ(cleared.LargestY(), -1.7E307);
    EXPECT_EQ(cleared.SmallestX(), 1.7E307);
    // Back to -1, so the classes are laid out anew at the 100th observation after clearing.
    EXPECT_EQ(cleared.QuantileWidth(), -1);
    double x = -1, y = -1;
    cleared.GetValue(0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    OrvekCollectionData fresh;
    // 120 observations again pass the 100 at which classes are laid out. Classes left from the
    // values around 1000 would not fit the new ones, 0 to 16, and Quantile(95) would differ from
    // that of the fresh collection. Exact comparison works because both go through the same
    // additions in the same order.
    for (int i = 0; i < 120; ++i) {
        cleared.Collect(i, i % 17);
        fresh.Collect(i, i % 17);
    }
    EXPECT_EQ(cleared.Count(), fresh.Count());
    EXPECT_EQ(cleared.Mean(), fresh.Mean());
    EXPECT_EQ(cleared.StandardDeviation(), fresh.StandardDeviation());
    EXPECT_EQ(cleared.Quantile(95), fresh.Quantile(95));
    EXPECT_EQ(cleared.QuantileWidth(), fresh.QuantileWidth());
    EXPECT_EQ(cleared.LargestY(), 16);
    EXPECT_EQ(cleared.SmallestX(), 0);
}

// A collection that keeps its statistics only gives the same statistics as one that keeps
// every observation, whenever it is told so, and holds no observations beyond the first 100.
TEST(KeepStatisticsOnly, GivesTheSameStatisticsWithoutTheObservations) {
    // The four moments are before the first observation, halfway to the class layout, just after
    // the 100th observation has laid out the classes, and long after it.
    for (const int toldAt : {0, 50, 100, 400}) {
        SCOPED_TRACE(toldAt);
        OrvekCollectionData all, statisticsOnly;
        for (int i = 0; i < 1000; ++i) {
            if (i == toldAt) statisticsOnly.KeepStatisticsOnly();
            // Spreads the values without a random generator: i * 37 modulo 101 goes through 0 to
            // 100 in mixed order, and quarters, exact in binary, are added. For i = 3 this is 111
            // mod 101 + 0.75 = 10.75.
            const double y = std::fmod(i * 37.0, 101.0) + 0.25 * (i % 7);
            all.Collect(i, y);
            statisticsOnly.Collect(i, y);
        }
        EXPECT_EQ(statisticsOnly.Count(), all.Count());
        EXPECT_EQ(statisticsOnly.Mean(), all.Mean());
        EXPECT_EQ(statisticsOnly.StandardDeviation(), all.StandardDeviation());
        EXPECT_EQ(statisticsOnly.Quantile(95), all.Quantile(95));
        EXPECT_EQ(statisticsOnly.LargestY(), all.LargestY());
        EXPECT_EQ(statisticsOnly.SmallestX(), all.SmallestX());
        // Also holds when the observations were kept until 400: those already stored are dropped,
        // not just the later ones.
        EXPECT_TRUE(statisticsOnly.Observations().empty());
        double x = -1, y = -1;
        // Count() is 1000 here, so index 500 is within the count although the list is empty.
        // GetValue must test against the stored list.
        statisticsOnly.GetValue(500, x, y); // gone: reads as none, not past the end
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
}

} // namespace
} // namespace orvek::testing
