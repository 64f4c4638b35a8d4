// The seeded random streams: exact variates for the model's seeds and the generator's edges.

#include <orvek/library/Random.h>

#include "LibraryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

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

// Jumping ahead by raising the multiplier to a power lands where stepping the generator does.
TEST(RandomStreamTest, JumpingAheadEqualsStepping) {
    struct Case {
        std::int32_t seed;
        std::uint64_t draws;
    };
    const Case cases[] = {{520623, 0},      {520623, 1},       {520623, 2},        {1, 3},
                          {31659442, 1000}, {-1, 123457},      {2, 65536},         {20746501, 999983},
                          {1, StreamJump},  {INT32_MAX, 4097}, {INT32_MIN + 5, 77}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seed) + " jumped " + std::to_string(c.draws));
        std::int32_t stepped = c.seed;
        for (std::uint64_t i = 0; i < c.draws; ++i)
            NextRandom(stepped);
        if (c.draws == 0)
            stepped = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.seed) & 0x7FFFFFFF);
        EXPECT_EQ(JumpedSeed(c.seed, c.draws), stepped);
    }
    // An odd seed comes back after its period of 2^28 draws, and a jump wraps around it.
    EXPECT_EQ(JumpedSeed(520623, std::uint64_t{1} << 28), 520623);
    EXPECT_EQ(JumpedSeed(520623, (std::uint64_t{1} << 28) + 5), JumpedSeed(520623, 5));
}

TEST(RandomStreamTest, NumberedStreamsFollowEachOtherAlongOneCycle) {
    std::set<std::int32_t> seeds;
    std::int32_t expected = 1;
    for (std::int32_t stream = 1; stream <= StreamCount; ++stream) {
        expected = JumpedSeed(expected, StreamJump);
        EXPECT_EQ(NumberedStreamSeed(stream), expected) << "stream " << stream;
        EXPECT_EQ(expected % 2, 1) << "stream " << stream << " has the full period";
        seeds.insert(expected);
    }
    EXPECT_EQ(seeds.size(), static_cast<std::size_t>(StreamCount));
    // The last stream ends before the cycle comes back to seed 1, where the first began its count.
    EXPECT_LE((StreamCount + 1) * StreamJump, std::int64_t{1} << 28);
}

TEST(RandomStreamDeathTest, AStreamNumberOutsideTheRangeIsFatal) {
    EXPECT_EXIT(NumberedStreamSeed(0), ::testing::ExitedWithCode(255),
                Exactly("Error(NumberedStreamSeed): stream 0 is not between 1 and 31"));
    EXPECT_EXIT(NumberedStreamSeed(StreamCount + 1), ::testing::ExitedWithCode(255),
                Exactly("Error(NumberedStreamSeed): stream 32 is not between 1 and 31"));
}

// A stream of zeros would give infinite exponential draws, and a Hold of one ends a run quietly.
TEST(RandomStreamDeathTest, ASeedOfZeroIsFatal) {
    for (const std::int32_t seed : {0, INT32_MIN}) {
        SCOPED_TRACE(seed);
        EXPECT_EXIT(TExponentialDistribution(seed, 1.0), ::testing::ExitedWithCode(255),
                    Exactly("Error(TDistribution): seed " + std::to_string(seed) +
                            " gives a stream of zeros; a seed must not be 0 (modulo 2^31)"));
    }
    EXPECT_EXIT(TUniformDistribution(0, 1, 2), ::testing::ExitedWithCode(255),
                "Error\\(TDistribution\\): seed 0");
}

// Pairs (x, factor * x mod 2^31), the variates of two streams side by side, lie on a lattice;
// the spectral figure pi * nu^2 / 2^31 (nu the shortest vector of its dual) is small when the
// pairs crowd onto few lines. Gauss's reduction of the dual basis (2^31, 0), (-factor, 1).
double SpectralFigure(std::int64_t factor) {
    using Wide = __int128;
    const Wide modulus = Wide{1} << 31;
    Wide u[2] = {modulus, 0}, v[2] = {-(factor % modulus), 1};
    auto norm = [](const Wide* w) { return w[0] * w[0] + w[1] * w[1]; };
    if (norm(u) < norm(v)) std::swap(u, v);
    for (;;) {
        const Wide dot = u[0] * v[0] + u[1] * v[1];
        const auto q = static_cast<Wide>(
            std::llround(static_cast<long double>(dot) / static_cast<long double>(norm(v))));
        u[0] -= q * v[0];
        u[1] -= q * v[1];
        if (norm(u) >= norm(v)) break;
        std::swap(u, v);
    }
    return 3.141592653589793 * static_cast<double>(norm(v)) / 2147483648.0;
}

// Streams d apart pair their variates through the factor 16807^(d * StreamJump): no such pair
// may crowd onto fewer lines than the generator's consecutive draws do (factor 16807). Seeds
// 1 and 2 (factor 2) put every pair on two lines.
TEST(RandomStreamTest, PairsOfStreamsAreNoCoarserThanConsecutiveDraws) {
    const double consecutive = SpectralFigure(16807);
    for (std::int32_t apart = 1; apart < StreamCount; ++apart) {
        const std::int64_t factor = JumpedSeed(1, static_cast<std::uint64_t>(apart) * StreamJump);
        EXPECT_GE(SpectralFigure(factor), consecutive) << "streams " << apart << " apart";
    }
    EXPECT_LT(SpectralFigure(2), 1e-6);
}

struct WaitEstimate {
    double mean;
    double halfWidth; // of the 99% confidence interval
};

// The mean wait in queue of a single server queue with exponential interarrival times
// (rate 0.9) and service times (rate 1), the arrivals drawn from `arrivalSeed` and the
// services from `serviceSeed`, over `customers` customers in 20 batches: the batch means are
// nearly independent, so their spread gives the interval.
WaitEstimate SingleServerMeanWait(std::int32_t arrivalSeed, std::int32_t serviceSeed, int customers) {
    constexpr int batches = 20;
    constexpr double t99 = 2.861; // Student's t, 19 degrees of freedom, two-sided 99%
    TExponentialDistribution interarrival(arrivalSeed, 1 / 0.9);
    TExponentialDistribution service(serviceSeed, 1.0);
    interarrival.Sample(); // the first customer's arrival: it finds the server idle
    std::vector<double> batchMeans;
    double wait = 0;
    const int perBatch = customers / batches;
    for (int b = 0; b < batches; ++b) {
        double sum = 0;
        for (int i = 0; i < perBatch; ++i) {
            sum += wait;
            // Lindley: the next customer waits for what is left of this one's wait and service.
            wait = std::max(0.0, wait + service.Sample() - interarrival.Sample());
        }
        batchMeans.push_back(sum / perBatch);
    }
    double mean = 0;
    for (double m : batchMeans)
        mean += m / batches;
    double squares = 0;
    for (double m : batchMeans)
        squares += (m - mean) * (m - mean);
    return {mean, t99 * std::sqrt(squares / (batches - 1) / batches)};
}

// The theory says 0.9 / (1 - 0.9) = 9.0. Four million customers keep within one stream's
// share of the cycle and pin the mean to a few tenths.
TEST(RandomStreamTest, SingleServerQueueWaitsAsTheTheorySaysWithNumberedStreams) {
    constexpr int customers = 4'000'000;
    ASSERT_LT(customers + 1, StreamJump);
    struct Case {
        std::int32_t arrivals, service;
    };
    for (const Case c : {Case{1, 2}, Case{2, 1}, Case{30, 31}, Case{1, 31}}) {
        const WaitEstimate w =
            SingleServerMeanWait(NumberedStreamSeed(c.arrivals), NumberedStreamSeed(c.service), customers);
        EXPECT_NEAR(w.mean, 9.0, w.halfWidth)
            << "streams " << c.arrivals << " and " << c.service << ": " << w.mean << " +- " << w.halfWidth;
        EXPECT_LT(w.halfWidth, 0.5); // narrow enough to tell a fault from chance
    }
    // The same test finds the fault of seeds 1 and 2: the services are the arrivals doubled.
    const WaitEstimate related = SingleServerMeanWait(1, 2, customers);
    EXPECT_GT(std::abs(related.mean - 9.0), 3 * related.halfWidth)
        << "seeds 1 and 2: " << related.mean << " +- " << related.halfWidth;
}

} // namespace
} // namespace orvek::testing

namespace orvek::testing {
namespace {

// Stream n + d, d * 6,505 draws on, holds stream n's number times 1 + 7 * d * 2^26 (modulo
// 2^31): StreamJump is 2^23 - 6,505 and 16807^(2^23) = 1 + 7 * 2^26. Streams 16 apart are
// copies shifted by exactly half the range.
TEST(RandomStreamTest, NumberedStreamsAreShiftedCopiesAtTheirLag) {
    ASSERT_EQ(StreamJump, (std::int64_t{1} << 23) - 6505);
    ASSERT_EQ(JumpedSeed(1, std::uint64_t{1} << 23), 1 + 7 * (1 << 26));
    struct Case {
        std::int32_t stream, apart;
    };
    for (const Case c : {Case{1, 1}, Case{1, 16}, Case{2, 16}, Case{3, 5}, Case{1, 30}, Case{14, 17}}) {
        const std::uint64_t lag = 6505 * static_cast<std::uint64_t>(c.apart);
        const std::uint64_t shift = std::uint64_t{7} * static_cast<std::uint64_t>(c.apart) << 26;
        std::int32_t earlier = NumberedStreamSeed(c.stream);
        std::int32_t later = JumpedSeed(NumberedStreamSeed(c.stream + c.apart), lag);
        int equalAtLagZero = 0;
        std::int32_t sameDraw = NumberedStreamSeed(c.stream + c.apart);
        for (int k = 0; k < 1000; ++k) {
            NextRandom(earlier);
            NextRandom(later);
            NextRandom(sameDraw);
            const auto x = static_cast<std::uint64_t>(earlier);
            ASSERT_EQ(static_cast<std::uint64_t>(later), (x + x * shift) & 0x7FFFFFFF)
                << "streams " << c.stream << " and " << c.stream + c.apart << ", draw " << k;
            if (c.apart == 16) {
                ASSERT_EQ(later, earlier ^ (1 << 30)) << "draw " << k;
            }
            equalAtLagZero += sameDraw == earlier;
        }
        EXPECT_EQ(equalAtLagZero, 0); // what "no overlap" meant: nothing in common at the same draw
    }
}

// Pearson's correlation of the exponential variates of two streams, the second `lag` draws on.
double ExponentialCorrelation(const std::function<double()>& first, const std::function<double()>& second,
                              int count) {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < count; ++i) {
        const double x = -std::log(first()), y = -std::log(second());
        sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
    }
    const double n = count;
    return (sxy - sx * sy / n) / std::sqrt((sxx - sx * sx / n) * (syy - sy * sy / n));
}

// The M/M/c example once took its arrivals from stream 1 and its services from stream 17: at
// a lag of 104,080 draws they correlate at -0.3. Counter-based streams of neighbouring numbers
// and replications do not, at that lag or at none.
TEST(RandomStreamTest, StreamsSixteenApartCorrelateAtTheirLagUnlikeCounterStreams) {
    constexpr int count = 200'000;
    std::int32_t one = NumberedStreamSeed(1);
    std::int32_t seventeen = JumpedSeed(NumberedStreamSeed(17), 104'080);
    const double numbered =
        ExponentialCorrelation([&] { return NextRandom(one); }, [&] { return NextRandom(seventeen); }, count);
    EXPECT_NEAR(numbered, -0.303, 0.01);

    const double bound = 5 / std::sqrt(count); // five standard errors of an independent pair
    struct Case {
        std::uint32_t stream, replication;
        std::uint64_t lag;
    };
    for (const Case c : {Case{17, 0, 104'080}, Case{2, 0, 0}, Case{1, 1, 0}, Case{1, 1, 1}, Case{2, 1, 3}}) {
        CounterStream first(42, 1, 0), second(42, c.stream, c.replication);
        for (std::uint64_t i = 0; i < c.lag; ++i)
            second.Next();
        const double r =
            ExponentialCorrelation([&] { return first.Next(); }, [&] { return second.Next(); }, count);
        EXPECT_LT(std::abs(r), bound)
            << "stream " << c.stream << " replication " << c.replication << " lag " << c.lag << ": " << r;
    }
}

// Philox 4x32-10's published answers for the counters and keys of all zeros and all ones, and
// the counter (block, 0, stream, replication) under the key of a 64-bit seed (low word first),
// computed apart from the library.
TEST(CounterStreamTest, DrawsPhiloxBlocksOfItsSeedStreamAndReplication) {
    struct Case {
        std::uint64_t seed;
        std::uint32_t stream, replication;
        std::vector<std::uint32_t> words; // the first two blocks' (or the first one's)
    };
    const Case cases[] = {
        {0, 0, 0, {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}},
        {0x0123456789abcdef,
         17,
         5,
         {0xaa27d3a0, 0x3cbfdb1c, 0x2de1ccb1, 0xc0eb8bdf, 0x3f59f70f, 0x362ae002, 0xe6aea9a0, 0x45c604c3}},
    };
    for (const Case& c : cases) {
        CounterStream stream(c.seed, c.stream, c.replication);
        for (std::size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(stream.Next(), (c.words[i] + 0.5) / 4294967296.0) << "seed " << c.seed << " draw " << i;
        EXPECT_EQ(stream.Draws(), c.words.size());
    }
}

TEST(CounterStreamTest, DistributionsDrawFromEitherFamily) {
    const CounterStream stream(520623, 3, 9);
    CounterStream plain = stream, exponential = stream, uniform = stream;
    TDistribution u(stream);
    TExponentialDistribution e(stream, 20);
    TUniformDistribution l(stream, 15, 30);
    EXPECT_TRUE(e.CounterBased());
    EXPECT_FALSE(TExponentialDistribution(520623, 20).CounterBased());
    EXPECT_EQ(e.CurrentSeed(), 0);
    EXPECT_EQ(e.Mean(), 20);
    EXPECT_EQ(l.Mean(), 22.5);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(u.Sample(), plain.Next());
        EXPECT_EQ(e.Sample(), -20 * std::log(exponential.Next()));
        EXPECT_EQ(l.Sample(), 15 * uniform.Next() + 15);
    }
}

// Variates lie strictly inside (0, 1) (an exponential draw is always finite), and the mean and
// variance of many are those of the uniform distribution.
TEST(CounterStreamTest, VariatesAreUniformOnTheOpenInterval) {
    CounterStream stream(7, 0, 0);
    constexpr int count = 1'000'000;
    double sum = 0, squares = 0, lowest = 1, highest = 0;
    for (int i = 0; i < count; ++i) {
        const double u = stream.Next();
        sum += u, squares += u * u;
        lowest = std::min(lowest, u), highest = std::max(highest, u);
    }
    EXPECT_GT(lowest, 0);
    EXPECT_LT(highest, 1);
    EXPECT_NEAR(sum / count, 0.5, 5 * std::sqrt(1.0 / 12 / count));
    EXPECT_NEAR(squares / count - (sum / count) * (sum / count), 1.0 / 12, 0.001);
}

} // namespace
} // namespace orvek::testing
