// The cost of one draw from the seeded generator against one from a counter-based stream,
// side by side: the plain variate (NextRandom against CounterStream::Next), and uniform and
// exponential samples of the distributions, each family drawn in turn in every round.
// Prints processor nanoseconds per draw, the median of the rounds, and the median of the
// rounds' ratios counter / seeded.
//
// Usage: orvek-draw-bench [draws per round (default 5000000)] [rounds (default 21)]

#include "Median.h"
#include <orvek/library/Random.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <time.h>
#include <vector>

using namespace orvek;

namespace {

// The processor time of this thread, in nanoseconds: the machine is shared, and time spent
// waiting for a processor is not the draws'.
double ThreadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1E9 + static_cast<double>(now.tv_nsec);
}

// Nanoseconds per draw of `drawMany`, `draws` of them; the sum keeps the draws from being dropped.
double NanosecondsPerDraw(const std::function<double(long)>& drawMany, long draws, double& sink) {
    const double start = ThreadNanoseconds();
    sink += drawMany(draws);
    return (ThreadNanoseconds() - start) / static_cast<double>(draws);
}

// Draws `count` samples through the base class, as a model holding a distribution by
// reference does.
double SampleMany(TDistribution& distribution, long count) {
    double sum = 0;
    for (long i = 0; i < count; ++i)
        sum += distribution.Sample();
    return sum;
}

} // namespace

int main(int argc, char** argv) {
    const long draws = argc > 1 ? std::atol(argv[1]) : 5'000'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 21;
    if (draws <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: orvek-draw-bench [draws per round] [rounds]\n");
        return 2;
    }
    const CounterStream counter(520623, 1, 0);
    std::int32_t seed = 520623;
    CounterStream plain = counter;
    TDistribution uniformSeeded(520623), uniformCounter(counter);
    TExponentialDistribution exponentialSeeded(520623, 1.0), exponentialCounter(counter, 1.0);

    struct Pair {
        std::string name;
        std::function<double(long)> seeded, counterBased;
    };
    const std::vector<Pair> pairs = {
        {"variate (NextRandom / CounterStream::Next)",
         [&](long n) {
             double sum = 0;
             for (long i = 0; i < n; ++i)
                 sum += NextRandom(seed);
             return sum;
         },
         [&](long n) {
             double sum = 0;
             for (long i = 0; i < n; ++i)
                 sum += plain.Next();
             return sum;
         }},
        {"TDistribution::Sample", [&](long n) { return SampleMany(uniformSeeded, n); },
         [&](long n) { return SampleMany(uniformCounter, n); }},
        {"TExponentialDistribution::Sample", [&](long n) { return SampleMany(exponentialSeeded, n); },
         [&](long n) { return SampleMany(exponentialCounter, n); }},
    };
    double sink = 0;
    std::printf("%-42s %12s %12s %8s\n", "ns per draw, median of rounds", "seeded", "counter", "ratio");
    for (const Pair& pair : pairs) {
        std::vector<double> seeded, counterBased, ratios;
        for (int r = 0; r < rounds; ++r) {
            seeded.push_back(NanosecondsPerDraw(pair.seeded, draws, sink));
            counterBased.push_back(NanosecondsPerDraw(pair.counterBased, draws, sink));
            ratios.push_back(counterBased.back() / seeded.back());
        }
        std::printf("%-42s %12.3f %12.3f %8.2f\n", pair.name.c_str(), bench::Median(seeded),
                    bench::Median(counterBased), bench::Median(ratios));
    }
    std::printf("(sum of all draws: %.6g)\n", sink);
    return 0;
}
