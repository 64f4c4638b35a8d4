#pragma once
// The off-screen frame the renderer draws into: 16-bit pixels (bit 15 unused, then 5 bits
// each of red, green and blue), stored bottom-up like a device-independent bitmap, with a
// table of row addresses and a depth buffer of fixed size for hidden-surface removal.

#include <array>
#include <cstdint>
#include <memory>

namespace orvek {

class TDIB16bit {
public:
    static constexpr int MaxHeight = 768; // rows covered by the depth buffer
    static constexpr int DepthColumns = 1024;
    static constexpr int RowTableSize = 1024;
    static constexpr float ClearedDepth = -1.0E38f; // behind everything

    // Heights above MaxHeight are made MaxHeight: the depth buffer has no rows beyond it.
    TDIB16bit(int height, int width);
    TDIB16bit(const TDIB16bit&) = delete;
    TDIB16bit& operator=(const TDIB16bit&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Bytes per row: 16 bits per pixel rounded up to whole 32-bit words.
    int RowStride() const { return rowStride_; }
    static int RowStrideFor(int width) { return ((width * 16 + 31) / 32) * 4; }

    // Row 0 is the bottom line of the picture. Neither checks its arguments.
    std::uint16_t GetPixel(int column, int row) const { return rows_[row][column]; }
    void SetPixel(int column, int row, std::uint16_t value) { rows_[row][column] = value; }
    std::uint16_t* Row(int row) { return rows_[row]; }
    const std::uint16_t* Row(int row) const { return rows_[row]; }

    // The whole pixel memory, row 0 first, RowStride() bytes per row.
    std::uint16_t* Pixels() { return pixels_.get(); }
    const std::uint16_t* Pixels() const { return pixels_.get(); }

    void Fill(std::uint16_t value); // the padding at the row ends included
    void ClearDepth();
    float Depth(int column, int row) const { return depth_[row * DepthColumns + column]; }

    // Draws the columns x1 to x2 of a row where the depth is at least the depth buffer's;
    // without `fill` only the two end points. Rows outside the image are ignored and the
    // columns are clipped to the image and the depth buffer.
    void DrawSpan(int row, int x1, int x2, float z1, float z2, std::uint16_t value, bool fill);

private:
    void Plot(int column, int row, float z, std::uint16_t value);

    int width_;
    int height_;
    int rowStride_;
    std::unique_ptr<std::uint16_t[]> pixels_;
    std::array<std::uint16_t*, RowTableSize> rows_{};
    std::unique_ptr<float[]> depth_;
};

} // namespace orvek
