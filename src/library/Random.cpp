#include "library/Random.h"

#include <cmath>

namespace orvek {

double NextRandom(std::int32_t& seed) {
    constexpr std::int64_t multiplier = 16807;
    const std::int64_t product = static_cast<std::int64_t>(seed) * multiplier;
    seed = static_cast<std::int32_t>(product & 0x7FFFFFFF); // the low 31 bits: the non-negative residue
    return seed / 2147483647.0;
}

double TDistribution::Sample() {
    return NextRandom(Seed);
}

double TExponentialDistribution::Sample() {
    const double u = NextRandom(Seed);
    return -MeanValue * std::log(u);
}

double TUniformDistribution::Sample() {
    return (Upper - Lower) * NextRandom(Seed) + Lower;
}

} // namespace orvek
