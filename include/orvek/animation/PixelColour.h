#pragma once
// Colours of the 3D view: the toolkit's 32-bit colours (0x00BBGGRR) reduced to the frame's
// 5-5-5 pixel values, and the shade table that darkens or lightens a pixel value.

#include <array>
#include <cstdint>

namespace orvek {

using PackedColour = std::uint32_t; // 0x00BBGGRR

inline constexpr PackedColour RGBColour(int red, int green, int blue) {
    return static_cast<PackedColour>(red) | static_cast<PackedColour>(green) << 8 | static_cast<PackedColour>(blue) << 16;
}
inline constexpr int RedOf(PackedColour colour) {
    return static_cast<int>(colour & 0xFF);
}
inline constexpr int GreenOf(PackedColour colour) {
    return static_cast<int>(colour >> 8 & 0xFF);
}
inline constexpr int BlueOf(PackedColour colour) {
    return static_cast<int>(colour >> 16 & 0xFF);
}

// Each 8-bit channel becomes a 5-bit one through two single-precision steps and a rounding
// of halves to the even neighbour (255 gives 31, 128 gives 16); red x 1024 + green x 32 + blue.
std::uint16_t ToPixelColour(PackedColour colour);

// Nearest integer, halves to the even neighbour: the rounding the renderer uses throughout.
int RoundEven(double value);

// For each 5-bit channel value and shade index 0 to 31: indexes 0 to 15 darken towards
// black (15 keeps the value), 16 to 31 lighten towards white (31 is white).
class ShadeTable {
public:
    static constexpr int Levels = 32;
    ShadeTable();
    int Entry(int channel, int shade) const { return table_[channel][shade]; }
    std::uint16_t Shade(std::uint16_t pixel, int shade) const {
        return static_cast<std::uint16_t>(table_[pixel >> 10 & 31][shade] << 10 |
                                          table_[pixel >> 5 & 31][shade] << 5 | table_[pixel & 31][shade]);
    }

private:
    std::array<std::array<std::int32_t, Levels>, Levels> table_{};
};

} // namespace orvek
