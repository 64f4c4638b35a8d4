#pragma once
// The small records that a collection keeps and shares with the figure that draws it, and
// the class-index rule that the quantile classes and the histogram classes both use.

#include <cstdint>

namespace orvek {

// A colour in the 0x00BBGGRR encoding, kept signed because the settings file writes it so.
using SettingsColor = std::int32_t;
inline constexpr SettingsColor ColorRed = 255;

// One observation: X is the simulation time at which it was made, Y the observed value.
struct TObservation {
    double X = 0;
    double Y = 0;
};

// One class of a figure's histogram of a collection (the figure lays the classes out).
struct THistogramClass {
    double LowerBound = 0;
    std::int64_t Count = 0;
    double Fraction = 0; // Count divided by the collection's count, set while drawing
    SettingsColor Color = ColorRed;
};

// A pixel position of the graph view.
struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The class of `value` among classes of `width` starting at `origin`: trunc((value - origin) /
// width) + 1, cutting toward zero, or 1 when the width is 0; then limited to lowest ... highest
// (a `highest` below `lowest` counts as `lowest`). The limits are applied before the quotient is
// converted, so that values far outside the classes (or a NaN, which counts as `lowest`) can
// never overflow the index.
std::int64_t ClassIndex(double value, double origin, double width, std::int64_t lowest, std::int64_t highest);

} // namespace orvek
