#include <orvek/animation/DIB16bit.h>

#include <algorithm>
#include <cstring>

namespace orvek {

TDIB16bit::TDIB16bit(int height, int width)
    : width_(std::max(width, 0)), height_(std::clamp(height, 0, MaxHeight)), rowStride_(RowStrideFor(width_)),
      pixels_(new std::uint16_t[static_cast<std::size_t>(rowStride_ / 2) * height_]()),
      depth_(new float[static_cast<std::size_t>(MaxHeight) * DepthColumns]) {
    for (int row = 0; row < height_; ++row)
        rows_[row] = pixels_.get() + static_cast<std::size_t>(row) * (rowStride_ / 2);
    ClearDepth();
}

void TDIB16bit::Fill(std::uint16_t value) {
    // Two pixels per 32-bit store; the stride is a whole number of words, so the count is exact.
    const std::uint32_t pair = static_cast<std::uint32_t>(value) * 65537u;
    const std::size_t words = static_cast<std::size_t>(rowStride_ / 2) * height_ / 2;
    auto* bytes = reinterpret_cast<unsigned char*>(pixels_.get());
    for (std::size_t i = 0; i < words; ++i)
        std::memcpy(bytes + i * 4, &pair, 4);
}

void TDIB16bit::ClearDepth() {
    std::fill_n(depth_.get(), static_cast<std::size_t>(MaxHeight) * DepthColumns, ClearedDepth);
}

void TDIB16bit::Plot(int column, int row, float z, std::uint16_t value) {
    float& cell = depth_[row * DepthColumns + column];
    if (z >= cell) {
        rows_[row][column] = value;
        cell = z;
    }
}

void TDIB16bit::DrawSpan(int row, int x1, int x2, float z1, float z2, std::uint16_t value, bool fill) {
    if (row < 0 || row >= height_ || width_ == 0) return;
    const int lastColumn = std::min(width_ - 1, DepthColumns - 1);
    x1 = std::clamp(x1, 0, lastColumn);
    x2 = std::clamp(x2, 0, lastColumn);
    if (!fill) {
        Plot(x1, row, z1, value);
        Plot(x2, row, z2, value);
        return;
    }
    if (x2 < x1) return;
    // The depth is walked in double precision: in single precision the error piles up along a
    // long span, and at an edge shared with a face behind (same depth there, drawn before) the
    // nearer face loses columns and the hidden one shows through. The cells stay single, and
    // the test is made on the value as it would be stored, so equal depths go to the later span.
    const double step =
        x1 == x2 ? 0.0 : (static_cast<double>(z1) - static_cast<double>(z2)) / static_cast<double>(x1 - x2);
    std::uint16_t* pixel = rows_[row] + x1;
    float* cell = depth_.get() + row * DepthColumns + x1;
    double z = z1;
    for (int x = x1; x <= x2; ++x, ++pixel, ++cell) {
        const float stored = static_cast<float>(z);
        if (stored >= *cell) {
            *pixel = value;
            *cell = stored;
        }
        z += step;
    }
}

} // namespace orvek
