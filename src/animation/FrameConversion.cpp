/*
 * Converts a frame by looking up each 16-bit pixel in a table filled from ToRgb32 at the first
 * conversion, and turns the row order over on the way.
 */
#include "animation/FrameConversion.h"

#include <orvek/animation/DIB16bit.h>

#include <array>
#include <memory>

namespace orvek {

std::uint32_t ToRgb32(std::uint16_t pixel) {
    const std::uint32_t r = pixel >> 10 & 31, g = pixel >> 5 & 31, b = pixel & 31;
    // Channel value 16 becomes 128 + 4 = 132. Bit 15 of the pixel is masked out and has no effect.
    return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
}

namespace {
// Every 16-bit value's 32-bit pixel: one load per pixel instead of the shifts and masks.
const std::array<std::uint32_t, 65536>& ConversionTable() {
    // Built once and kept until the program ends; at 256 KB it is made on the heap rather than the
    // stack.
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::uint32_t, 65536>>();
        for (std::uint32_t p = 0; p < 65536; ++p)
            (*t)[p] = ToRgb32(static_cast<std::uint16_t>(p));
        return t;
    }();
    return *table;
}
} // namespace

void ConvertToRgb32(const TDIB16bit& frame, std::uint32_t* target, int targetStride) {
    const std::uint32_t* table = ConversionTable().data();
    const int width = frame.Width();
    const int height = frame.Height();
    auto* bytes = reinterpret_cast<unsigned char*>(target);
    for (int row = 0; row < height; ++row) {
        const std::uint16_t* from = frame.Row(height - 1 - row);
        // The stride counts bytes, so the row is found from a byte pointer; widening first keeps
        // the product from overflowing an int.
        auto* to = reinterpret_cast<std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(row) * targetStride);
        for (int column = 0; column < width; ++column)
            to[column] = table[from[column]];
    }
}

} // namespace orvek
