// Student's t against tabled values.

#include "programs/StudentT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace orvek::testing {
namespace {

// Each row is checked in both directions. The distribution is evaluated at the tabled quantile,
// not at the computed one, so an error in one function cannot hide in the other.
TEST(StudentTTest, QuantilesMatchTheTables) {
    struct Case {
        double p;
        int degrees;
        double quantile;
    };
    const Case cases[] = {
        {0.975, 1, 12.706204736174696}, {0.975, 2, 4.302652729749464},  {0.975, 5, 2.570581835636314},
        {0.975, 9, 2.262157162798205},  {0.975, 30, 2.042272456301238}, {0.975, 1000, 1.962339080826408},
        {0.995, 9, 3.249835541592143},  {0.9, 3, 1.637744353696210},    {0.5, 7, 0.0},
        {0.025, 9, -2.262157162798205}, {0.9999, 1, 3183.098757116829},
    };
    for (const Case& c : cases) {
        // The tolerance is relative above 1 and absolute below it: about 3.2e-6 for 3183.098...,
        // but 1e-9 for the quantile 0.
        EXPECT_NEAR(StudentTQuantile(c.p, c.degrees), c.quantile, 1e-9 * std::max(1.0, std::abs(c.quantile)))
            << c.p << " " << c.degrees;
        EXPECT_NEAR(StudentTDistribution(c.quantile, c.degrees), c.p, 1e-12) << c.p << " " << c.degrees;
    }
}

TEST(StudentTTest, RefusesWhatHasNoQuantile) {
    EXPECT_THROW(StudentTQuantile(0.975, 0), std::invalid_argument);
    EXPECT_THROW(StudentTQuantile(1.0, 5), std::invalid_argument);
    EXPECT_THROW(StudentTQuantile(0.0, 5), std::invalid_argument);
    // NaN compares false with everything, so a check written only as p <= 0 or p >= 1 would let it
    // through.
    EXPECT_THROW(StudentTQuantile(std::nan(""), 5), std::invalid_argument);
}

} // namespace
} // namespace orvek::testing
