// The quantile estimate from 200 classes laid out at the 100th observation.

#include <orvek/collections/OrvekCollectionData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orvek::testing {
namespace {

// 0, 1, ..., 98 and 100: the classes are then 1 wide from -50, and y falls into class y + 51.
std::vector<double> FirstHundred() {
    std::vector<double> values;
    for (int i = 0; i < 99; ++i)
        values.push_back(i);
    values.push_back(100);
    return values;
}

void CollectAll(OrvekCollectionData& c, const std::vector<double>& values) {
    for (double y : values)
        c.Collect(c.Count(), y);
}

TEST(QuantileClasses, AreLaidOutAtTheHundredthObservationOverTwiceTheRange) {
    OrvekCollectionData data;
    std::vector<double> values = FirstHundred();
    const double last = values.back();
    values.pop_back();
    CollectAll(data, values);
    EXPECT_EQ(data.QuantileWidth(), -1);
    EXPECT_EQ(data.Quantile(95), 0);
    EXPECT_EQ(data.Quantile(50), 0);

    data.Collect(99, last);
    EXPECT_EQ(data.QuantileWidth(), 1);
    EXPECT_EQ(data.QuantileOrigin(), -50);
    for (int k = 1; k <= 200; ++k) {
        const int expected = (k >= 51 && k <= 149) || k == 151 ? 1 : 0;
        EXPECT_EQ(data.QuantileClass(k), expected) << "class " << k;
    }
    EXPECT_EQ(data.Quantile(95), 95);
}

TEST(QuantileClasses, AreNeverLaidOutAgain) {
    OrvekCollectionData data;
    CollectAll(data, FirstHundred());
    for (int i = 0; i < 300; ++i)
        data.Collect(i, 1000 + i);
    EXPECT_EQ(data.QuantileWidth(), 1);
    EXPECT_EQ(data.QuantileOrigin(), -50);
    EXPECT_EQ(data.QuantileClass(200), 300);
}

struct QuantileCase {
    std::string name;
    std::vector<double> extra; // collected after the first hundred
    double percent;
    double expected;
};

class Quantile : public ::testing::TestWithParam<QuantileCase> {};

TEST_P(Quantile, IsTheLowerClassEdgePlusTheFractionOfTheRank) {
    const QuantileCase& c = GetParam();
    OrvekCollectionData data;
    CollectAll(data, FirstHundred());
    CollectAll(data, c.extra);
    EXPECT_NEAR(data.Quantile(c.percent), c.expected, 1e-9);
}

const std::vector<double> FarOut{1e12, 1e12, 1e12, 1e12, 1e12, -1e12, -1e12, -1e12, -1e12, -1e12};

INSTANTIATE_TEST_SUITE_P(Cases, Quantile,
                         ::testing::Values(
                             // n = 100: the (b + 1)-th smallest value decides the class
                             QuantileCase{"P95", {}, 95, 95}, QuantileCase{"P50", {}, 50, 50},
                             QuantileCase{"Fraction", {}, 95.5, 95.5}, QuantileCase{"P99", {}, 99, 100},
                             QuantileCase{"P99Fraction", {}, 99.5, 100.5},
                             // the walk does not start: the upper edge of class 200
                             QuantileCase{"P100", {}, 100, 150},
                             // the class of the smallest value
                             QuantileCase{"P0", {}, 0, 0},
                             // values far outside count in class 1 and class 200 (n = 110)
                             QuantileCase{"FarOutP95", FarOut, 95, 100.5},
                             QuantileCase{"FarOutP99", FarOut, 99, 149.9},
                             QuantileCase{"FarOutP1", FarOut, 1, -49.9},
                             // later values inside the range count in their own classes (n = 104)
                             QuantileCase{"LaterInside", {10.5, 20.5, 30.5, 40.5}, 50, 48}),
                         [](const auto& info) { return info.param.name; });

TEST(QuantileBounds, StayWithinTheClassesHoweverFarTheValuesSpread) {
    OrvekCollectionData data;
    CollectAll(data, FirstHundred());
    // (Infinite values are refused: see StatisticsTest.)
    CollectAll(data, {1e308, -1e308, 1e300, -1e300, std::numeric_limits<double>::max(),
                      std::numeric_limits<double>::lowest()});
    EXPECT_EQ(data.QuantileClass(1), 3);
    EXPECT_EQ(data.QuantileClass(200), 3);
    for (double percent : {0.0, 1.0, 5.0, 50.0, 95.0, 99.0, 99.9, 100.0}) {
        const double q = data.Quantile(percent);
        EXPECT_GE(q, data.QuantileOrigin()) << percent;
        EXPECT_LE(q, data.QuantileOrigin() + 200 * data.QuantileWidth()) << percent;
    }
}

// The first hundred values all equal: the classes have no width and every value, however far
// from them, counts in class 1, so every quantile is that value.
TEST(QuantileOfEqualValues, IsTheValueWhateverThePercentage) {
    OrvekCollectionData data;
    CollectAll(data, std::vector<double>(100, 7.25));
    EXPECT_EQ(data.QuantileWidth(), 0);
    EXPECT_EQ(data.QuantileOrigin(), 7.25);
    EXPECT_EQ(data.QuantileClass(1), 100);
    CollectAll(data, {-1e9, 1e9, 3});
    EXPECT_EQ(data.QuantileClass(1), 103);
    for (double percent : {0.0, 50.0, 95.0, 99.9, 100.0})
        EXPECT_EQ(data.Quantile(percent), 7.25) << percent;
}

} // namespace
} // namespace orvek::testing
