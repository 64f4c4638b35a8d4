/*
 * Draws random numbers and shapes them into uniform and exponential samples. One source is a
 * multiplicative generator whose whole state is a 31-bit seed; the other encrypts a block counter
 * with Philox and buffers the results. Distributions take their numbers from Variate and scale
 * them.
 */
#include <orvek/library/Random.h>

#include "kernel/ModelError.h"

#include <Random123/philox.h>

#include <cmath>
#include <string>

namespace orvek {
namespace {
constexpr std::int64_t Multiplier = 16807;
constexpr std::uint64_t Low31Bits = 0x7FFFFFFF;
} // namespace

double NextRandom(std::int32_t& seed) {
    const std::int64_t product = static_cast<std::int64_t>(seed) * Multiplier;
    seed = static_cast<std::int32_t>(product & 0x7FFFFFFF); // the low 31 bits: the non-negative residue
    return seed / 2147483647.0;
}

// Draws of 2 skip the first factor, square 16807 to 282475249 and take that, the seed two
// NextRandom calls reach from 1.
std::int32_t JumpedSeed(std::int32_t seed, std::uint64_t draws) {
    // Multiplier^draws modulo 2^31 by squaring; products of two 31-bit values fit in 64 bits.
    std::uint64_t factor = 1, power = Multiplier;
    for (; draws != 0; draws >>= 1) {
        if (draws & 1) factor = (factor * power) & Low31Bits;
        power = (power * power) & Low31Bits;
    }
    const std::uint64_t start = static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)) & Low31Bits;
    return static_cast<std::int32_t>((start * factor) & Low31Bits);
}

// Stream n starts n * StreamJump draws after seed 1, so neighbouring streams lie StreamJump draws
// apart.
std::int32_t NumberedStreamSeed(std::int32_t stream) {
    if (stream < 1 || stream > StreamCount)
        ModelError(ModelErrorId::StreamNumber, {std::to_string(stream), std::to_string(StreamCount)});
    return JumpedSeed(1, static_cast<std::uint64_t>(stream) * StreamJump);
}

CounterStream::CounterStream(std::uint64_t seed, std::uint32_t stream, std::uint32_t replication)
    : key_{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)}, stream_(stream),
      replication_(replication) {}

// The counter holds block number, stream and replication, so the same four inputs give the same
// numbers again. Adding 0.5 keeps results strictly between 0 and 1: an output of 0 becomes 2^-33,
// and a logarithm stays finite.
void CounterStream::Refill() {
    using Philox = r123::Philox4x32; // ten rounds
    const Philox::key_type key = {{key_[0], key_[1]}};
#pragma GCC unroll 4
    for (std::uint32_t b = 0; b < BufferSize / BlockSize; ++b, ++blocks_) {
        const Philox::ctr_type counter = {{static_cast<std::uint32_t>(blocks_),
                                           static_cast<std::uint32_t>(blocks_ >> 32), stream_, replication_}};
        const Philox::ctr_type out = Philox()(counter, key);
        for (std::uint32_t i = 0; i < BlockSize; ++i)
            buffer_[b * BlockSize + i] = (static_cast<double>(out.v[i]) + 0.5) * 0x1p-32;
    }
    next_ = 0;
}

TDistribution::TDistribution(const CounterStream& stream) : Seed(0), counterBased_(true), counter_(stream) {}

// Tests the low 31 bits, so -2147483648 is refused as well as 0.
TDistribution::TDistribution(std::int32_t seed) : Seed(seed) {
    if ((static_cast<std::uint32_t>(seed) & Low31Bits) == 0)
        ModelError(ModelErrorId::SeedZero, {"TDistribution", std::to_string(seed)});
}

double TDistribution::Sample() {
    return Variate();
}

// Inverts the exponential distribution function: with mean 10, u = 0.5 gives about 6.93.
double TExponentialDistribution::Sample() {
    const double u = Variate();
    return -MeanValue * std::log(u);
}

double TUniformDistribution::Sample() {
    return (Upper - Lower) * Variate() + Lower;
}

} // namespace orvek
