#pragma once
// Seeded random streams: a multiplicative congruential generator (multiplier 16807,
// modulus 2^31, result divided by 2^31 - 1), so that every run with the same seeds
// draws the same samples. Seeds must not be 0 (modulo 2^31): such a stream stays at 0,
// so the distributions refuse them.
//
// Choosing seeds. The generator only multiplies, so the stream of a seed is fixed by the
// seed's ratio to any other seed; two streams of one model must not be related by a small
// factor:
// - seeds s and c * s for a small c (1 and 2, 3 and 6, 5 and 10, ...): every variate of the
//   second is c times the first's, modulo 1. Seeds 1 and 2 for the arrivals and the service
//   of a single server queue (load 0.9) give a mean wait of 4.7 instead of 9.0;
// - seeds s and s * 16807^k (the one stream is the other k draws on): they overlap;
// - even seeds: a seed with k trailing zero bits keeps them, and its stream is 2^k times
//   shorter and coarser than the 2^28 draws of an odd seed.
// NumberedStreamSeed hands out streams that are neither: stream n starts n * StreamJump
// draws along the cycle of seed 1, so streams 1 to StreamCount never overlap while each
// takes fewer than StreamJump draws, and the pairs of their variates pass the generator's
// own lattice test (the jump was chosen for that). Take all of a model's streams from it;
// a seed picked by hand may lie on one of them. A stream that needs more draws takes two
// numbers' worth: use streams 1, 3, 5, ... and leave the numbers between unused.

#include <cstdint>

namespace orvek {

// Advances the stream held in `seed` and returns the next variate, 0 to 1 inclusive.
double NextRandom(std::int32_t& seed);

// Draws between the starts of two neighbouring numbered streams (just under 2^23; odd, so
// that the jump's multiplier is no power of two away from 1), and how many streams fit in
// the 2^28 draws of the cycle.
inline constexpr std::int64_t StreamJump = 8382103;
inline constexpr std::int32_t StreamCount = 31;

// The seed `draws` draws on from `seed`: what `draws` calls of NextRandom leave in it, found
// by raising the multiplier to the power `draws` (a few dozen multiplications).
std::int32_t JumpedSeed(std::int32_t seed, std::uint64_t draws);

// The seed of numbered stream `stream` (1 to StreamCount): seed 1 jumped on by
// stream * StreamJump draws. Any other number is a fatal model error.
std::int32_t NumberedStreamSeed(std::int32_t stream);

class TDistribution {
public:
    // A seed of 0 (modulo 2^31) is a fatal model error: its stream stays at 0, and an
    // exponential draw from it is infinite.
    explicit TDistribution(std::int32_t seed);
    virtual ~TDistribution() = default;

    virtual double Sample(); // uniform from 0 to 1
    double Mean() const { return MeanValue; }
    std::int32_t CurrentSeed() const { return Seed; }

protected:
    std::int32_t Seed;
    double MeanValue = 0;
};

class TExponentialDistribution : public TDistribution {
public:
    TExponentialDistribution(std::int32_t seed, double mean) : TDistribution(seed) { MeanValue = mean; }
    double Sample() override;
};

class TUniformDistribution : public TDistribution {
public:
    TUniformDistribution(std::int32_t seed, double lower, double upper)
        : TDistribution(seed), Lower(lower), Upper(upper) {
        MeanValue = (lower + upper) / 2;
    }
    double Sample() override;

private:
    double Lower;
    double Upper;
};

} // namespace orvek
