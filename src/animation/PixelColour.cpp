/*
 * Packs a colour into 15 bits, five per channel with red highest, and fills a shade table whose
 * rows run from 0 through their own level to 31.
 */
#include <orvek/animation/PixelColour.h>

#include <cmath>

namespace orvek {

int RoundEven(double value) {
    return static_cast<int>(std::nearbyint(value)); // the default rounding mode ties to even
}

namespace {
// A channel of 255 becomes 99.609375, then about 30.88, and rounds to 31.
int FiveBitChannel(int channel) {
    const float s1 = static_cast<float>(channel * 0.390625);
    const float s2 = static_cast<float>(static_cast<double>(s1) * 0.31);
    return RoundEven(s2);
}
} // namespace

std::uint16_t ToPixelColour(PackedColour colour) {
    return static_cast<std::uint16_t>(FiveBitChannel(RedOf(colour)) * 1024 +
                                      FiveBitChannel(GreenOf(colour)) * 32 + FiveBitChannel(BlueOf(colour)));
}

ShadeTable::ShadeTable() {
    for (int c = 0; c < Levels; ++c) {
        const float fifteenth = static_cast<float>(c) / 15.0f;
        for (int i = 0; i <= 15; ++i)
            table_[c][i] = RoundEven(i * static_cast<double>(fifteenth));
        // With c = 16, i = 23 gives 23.5, which rounds to the even 24.
        for (int i = 16; i < Levels; ++i)
            table_[c][i] = RoundEven((i - 15) * (31.0 - c) / 16.0 + c);
    }
}

} // namespace orvek
