#pragma once
// Where a figure puts an observation: the plot area in client pixels and the axis ends that
// map values onto it, with the one rounding of values to pixels. The painter draws through
// these functions and the figure's store of observations reduces through them, so that what
// the store keeps and what the painter draws cannot disagree by a pixel.

#include <orvek/collections/CollectionFigure.h>

#include <cstdint>

namespace orvek {

// Pixels further out than this are far off any screen or page; every computed coordinate is
// limited to it so that the arithmetic on it and the rasteriser stay in range.
inline constexpr std::int32_t PixelLimit = 1 << 22;

// Rounds to the nearest integer, halves to the even neighbour; NaN gives 0 and the result is
// limited to +-PixelLimit.
std::int32_t RoundPixel(double value);
// Cuts toward zero; NaN gives 0 and the result is limited to +-PixelLimit.
std::int32_t TruncPixel(double value);
// An integer pixel sum limited to +-PixelLimit.
std::int32_t LimitedPixel(std::int64_t value);

// The plot area in client pixels; Right and Bottom are where the axes run.
struct PlotRect {
    std::int32_t Left = 50;
    std::int32_t Top = 10;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    bool operator==(const PlotRect&) const = default;
};

struct FigureMapping {
    FigureKind View = FigureKind::None;
    double MinX = 0, MaxX = 1000, MinY = 0, MaxY = 100;
    PlotRect Area{50, 10, 450, 210};
    bool operator==(const FigureMapping&) const = default;

    // The column of a graph point or the middle of a bar.
    std::int32_t PixelX(double x) const;
    // The row of a graph point.
    std::int32_t PixelY(double y) const;
    // The row of a bar's top: at the bottom when the Y axis has no span.
    std::int32_t BarTop(double y) const;
    // Whether the view draws an observation at `x`: the graph draws MinX < x <= MaxX, the bar
    // view MinX <= x <= MaxX.
    bool Drawn(double x) const;
};

} // namespace orvek
