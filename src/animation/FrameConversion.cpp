#include "FrameConversion.h"

#include "DIB16bit.h"

namespace orvek {

std::uint32_t ToRgb32(std::uint16_t pixel) {
    const std::uint32_t r = pixel >> 10 & 31, g = pixel >> 5 & 31, b = pixel & 31;
    return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
}

void ConvertToRgb32(const TDIB16bit& frame, std::uint32_t* target, int targetStride) {
    const int width = frame.Width();
    const int height = frame.Height();
    auto* bytes = reinterpret_cast<unsigned char*>(target);
    for (int row = 0; row < height; ++row) {
        const std::uint16_t* from = frame.Row(height - 1 - row);
        auto* to = reinterpret_cast<std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(row) * targetStride);
        for (int column = 0; column < width; ++column)
            to[column] = ToRgb32(from[column]);
    }
}

} // namespace orvek
