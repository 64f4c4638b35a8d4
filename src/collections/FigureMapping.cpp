/*
 * Maps model coordinates to client pixels of a plot area. Values are held within PixelLimit on
 * both sides, so that huge or infinite ones still convert to 32-bit integers, and NaN becomes 0.
 * PixelX and PixelY round the scaled distance, then add or subtract it from the area's edge in 64
 * bits and limit the result again.
 */
#include <orvek/collections/FigureMapping.h>

#include <algorithm>
#include <cmath>

namespace orvek {
namespace {

double Limited(double value) {
    return std::clamp(value, -double{PixelLimit}, double{PixelLimit});
}

} // namespace

// A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2.
std::int32_t RoundPixel(double value) {
    if (std::isnan(value)) return 0;
    const double limited = Limited(value);
    const double below = std::floor(limited);
    const double rest = limited - below;
    double rounded = below;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(below, 2.0) != 0)) rounded = below + 1;
    return static_cast<std::int32_t>(rounded);
}

std::int32_t TruncPixel(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<std::int32_t>(std::trunc(Limited(value)));
}

std::int32_t LimitedPixel(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, -PixelLimit, PixelLimit));
}

std::int32_t FigureMapping::PixelX(double x) const {
    const double width = static_cast<double>(Area.Right) - Area.Left;
    return LimitedPixel(std::int64_t{RoundPixel((x - MinX) / (MaxX - MinX) * width)} + Area.Left);
}

std::int32_t FigureMapping::PixelY(double y) const {
    const double height = static_cast<double>(Area.Bottom) - Area.Top;
    return LimitedPixel(std::int64_t{Area.Bottom} - RoundPixel((y - MinY) / (MaxY - MinY) * height));
}

// Without a Y range PixelY would divide by zero, so the bar ends at the bottom edge.
std::int32_t FigureMapping::BarTop(double y) const {
    return MaxY - MinY != 0 ? PixelY(y) : Area.Bottom;
}

bool FigureMapping::Drawn(double x) const {
    return View == FigureKind::Bar ? x >= MinX && x <= MaxX : x > MinX && x <= MaxX;
}

} // namespace orvek
