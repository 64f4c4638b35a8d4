// The exact M/M/c values, against values worked out by hand.

#include "mmc/ErlangC.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mmc::testing {
namespace {

struct ExactCase {
    const char* what;
    double lambda, mu;
    std::int32_t servers;
    double waitProbability, meanWait;
};

TEST(ErlangCTest, MatchesValuesWorkedOutByHand) {
    const ExactCase cases[] = {
        // One server is M/M/1: P(wait) = rho, W_q = rho / (mu - lambda).
        {"M/M/1 at rho 0.9", 0.9, 1.0, 1, 0.9, 0.9 / 0.1},
        {"M/M/1 at rho 0.5, mu 4", 2.0, 4.0, 1, 0.5, 0.5 / 2.0},
        // c = 2, a = 1: B(1) = 1/2, B(2) = (1/2) / (2 + 1/2) = 1/5, C = (1/5) / (1 - (1/2)(4/5)) = 1/3,
        // W_q = (1/3) / (2 - 1).
        {"c 2, lambda 1, mu 1", 1.0, 1.0, 2, 1.0 / 3, 1.0 / 3},
        // c = 3, a = 2.4: B(1) = 12/17, B(2) = 72/157, B(3) = 288/1073, rho = 0.8,
        // C = (288/1073) / (1 - 0.8 * 785/1073) = 288/445, W_q = (288/445) / 0.6 = 96/89.
        {"c 3, lambda 2.4, mu 1", 2.4, 1.0, 3, 288.0 / 445, 96.0 / 89},
        // The same queue with time in other units: C is unchanged, the wait scales.
        {"c 3, lambda 24, mu 10", 24.0, 10.0, 3, 288.0 / 445, 9.6 / 89},
    };
    for (const ExactCase& c : cases) {
        const ErlangCValues v = ErlangC(c.lambda, c.mu, c.servers);
        EXPECT_NEAR(v.WaitProbability, c.waitProbability, 1e-12) << c.what;
        EXPECT_NEAR(v.MeanWait, c.meanWait, 1e-12) << c.what;
        EXPECT_NEAR(v.MeanQueueLength, c.lambda * c.meanWait, 1e-12) << c.what;
        EXPECT_NEAR(v.Utilisation, c.lambda / (c.servers * c.mu), 1e-15) << c.what;
    }
}

TEST(ErlangCTest, StaysFiniteForAThousandServers) {
    // a^c / c! overflows a double from c = 171 on; the recursion does not.
    for (double load : {0.5, 0.9, 0.99, 0.999}) {
        const ErlangCValues v = ErlangC(1000 * load, 1.0, 1000);
        EXPECT_TRUE(std::isfinite(v.MeanWait)) << load;
        EXPECT_GT(v.WaitProbability, 0.0) << load;
        EXPECT_LT(v.WaitProbability, 1.0) << load;
    }
    // Many servers share the randomness: at half load hardly anyone waits, near full load
    // most do (square-root staffing: c = a + beta sqrt(a) waits with probability below 1/2
    // for beta around 1).
    EXPECT_LT(ErlangC(500, 1.0, 1000).WaitProbability, 1e-50);
    EXPECT_GT(ErlangC(999, 1.0, 1000).WaitProbability, 0.9);
    const double a = 1000 - std::sqrt(1000.0);
    EXPECT_GT(ErlangC(a, 1.0, 1000).WaitProbability, 0.1);
    EXPECT_LT(ErlangC(a, 1.0, 1000).WaitProbability, 0.3);
}

} // namespace
} // namespace mmc::testing
