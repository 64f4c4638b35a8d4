#pragma once
// Random streams of two families.
//
// The seeded streams: a multiplicative congruential generator (multiplier 16807, modulus
// 2^31, result divided by 2^31 - 1), so that every run with the same seeds draws the same
// samples. Seeds must not be 0 (modulo 2^31): such a stream stays at 0, so the
// distributions refuse them. Its cycle is 2^28 draws (for an odd seed), which caps how many
// replications of what length a model can draw from it without overlap.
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
// NumberedStreamSeed hands out streams that are not related by a small factor: stream n
// starts n * StreamJump draws along the cycle of seed 1, so streams 1 to StreamCount do not
// overlap at the same draw while each takes fewer than StreamJump draws, and the pairs of
// their variates at the same draw pass the generator's own lattice test. Take all of a
// model's seeded streams from it; a seed picked by hand may lie on one of them. A stream that
// needs more draws takes two numbers' worth: use streams 1, 3, 5, ... and leave the numbers
// between unused.
//
// They are shifted copies of each other at other lags. StreamJump is 2^23 - 6,505, and
// 16807^(2^23) = 1 + 7 * 2^26 (modulo 2^31), so stream n + d, d * 6,505 draws on, holds what
// stream n held, times 1 + 7 * d * 2^26: the same number with its top five bits shifted by
// 7 * d * x (modulo 32, x the odd number drawn). For d = 16 the shift is always half the
// range: streams 1 and 17 (2 and 18, ...) are exact copies, shifted by 1/2 (modulo 1),
// 104,080 draws apart; their exponential variates at that lag correlate at about -0.3.
// Streams drawn at different rates, or one taken per replication, meet such a lag; a model
// whose streams must be independent at any lag, or that needs more draws or replications
// than the cycle holds, takes counter-based streams (CounterStream, below).
//
// Counter-based streams: Philox 4x32 with ten rounds (Random123), a bijection of 128-bit
// counters keyed by 64 bits. A stream is keyed by the model's seed and counts through
// (draw block, stream number, replication), so any two streams (of any numbers and any
// replications) are disjoint pieces of one sequence: independent by construction, with 2^66
// draws each and no jumps to choose. Philox is compiled into the library: a model needs
// nothing beyond this header to use it.
//
// The distributions draw from either family: a seed or a CounterStream picks it when one is
// made, and each draw branches on it (no virtual call).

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

// A counter-based stream: numbered stream `stream` of replication `replication` under the
// model's `seed`. Every (seed, stream, replication) gives a stream of its own; any of them
// may be 0. Next returns variates strictly between 0 and 1, in steps of 2^-32: each draw
// takes 32 bits, and Philox makes four at a time. Four blocks are made together (their
// rounds overlap in the processor), so a draw costs about what a seeded one does.
class CounterStream {
public:
    CounterStream(std::uint64_t seed, std::uint32_t stream, std::uint32_t replication);

    double Next() {
        if (next_ == BufferSize) Refill();
        return buffer_[next_++];
    }
    // Draws taken so far.
    std::uint64_t Draws() const { return blocks_ * BlockSize - (BufferSize - next_); }

private:
    static constexpr std::uint32_t BlockSize = 4; // 32-bit words of one Philox block
    static constexpr std::uint32_t BufferSize = 4 * BlockSize;
    void Refill(); // the next four blocks, from the counters (block, stream, replication)

    std::uint32_t key_[2];
    std::uint32_t stream_;
    std::uint32_t replication_;
    std::uint64_t blocks_ = 0;       // blocks made
    double buffer_[BufferSize] = {}; // the variates made, (word + 1/2) * 2^-32
    std::uint32_t next_ = BufferSize;
};

class TDistribution {
public:
    // A seed of 0 (modulo 2^31) is a fatal model error: its stream stays at 0, and an
    // exponential draw from it is infinite.
    explicit TDistribution(std::int32_t seed);
    // Draws from `stream` instead; CurrentSeed is then 0.
    explicit TDistribution(const CounterStream& stream);
    virtual ~TDistribution() = default;

    virtual double Sample(); // uniform from 0 to 1
    double Mean() const { return MeanValue; }
    std::int32_t CurrentSeed() const { return Seed; }
    bool CounterBased() const { return counterBased_; }

protected:
    // The next variate of the distribution's stream, whichever family it is of.
    double Variate() { return counterBased_ ? counter_.Next() : NextRandom(Seed); }

    std::int32_t Seed;
    double MeanValue = 0;

private:
    bool counterBased_ = false;
    CounterStream counter_{0, 0, 0};
};

class TExponentialDistribution : public TDistribution {
public:
    TExponentialDistribution(std::int32_t seed, double mean) : TDistribution(seed) { MeanValue = mean; }
    TExponentialDistribution(const CounterStream& stream, double mean) : TDistribution(stream) {
        MeanValue = mean;
    }
    double Sample() override;
};

class TUniformDistribution : public TDistribution {
public:
    TUniformDistribution(std::int32_t seed, double lower, double upper)
        : TDistribution(seed), Lower(lower), Upper(upper) {
        MeanValue = (lower + upper) / 2;
    }
    TUniformDistribution(const CounterStream& stream, double lower, double upper)
        : TDistribution(stream), Lower(lower), Upper(upper) {
        MeanValue = (lower + upper) / 2;
    }
    double Sample() override;

private:
    double Lower;
    double Upper;
};

} // namespace orvek
