#pragma once
// Shows a frame: the bottom-up 5-5-5 pixels turned into top-down 32-bit pixels 0xFFRRGGBB
// (the layout of a Format_RGB32 image), each 5-bit channel widened by repeating its top bits
// so that 31 becomes 255.

#include <cstdint>

namespace orvek {

class TDIB16bit;

std::uint32_t ToRgb32(std::uint16_t pixel);

// `target` holds frame.Height() rows of at least frame.Width() pixels, `targetStride` bytes apart.
void ConvertToRgb32(const TDIB16bit& frame, std::uint32_t* target, int targetStride);

} // namespace orvek
