#pragma once
// Seeded random streams: a multiplicative congruential generator (multiplier 16807,
// modulus 2^31, result divided by 2^31 - 1), so that every run with the same seeds
// draws the same samples. Seeds must not be 0 (modulo 2^31): such a stream stays at 0.

#include <cstdint>

namespace orvek {

// Advances the stream held in `seed` and returns the next variate, 0 to 1 inclusive.
double NextRandom(std::int32_t& seed);

class TDistribution {
public:
    explicit TDistribution(std::int32_t seed) : Seed(seed) {}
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
