#pragma once
// The drawing rules of a figure on any QPainter: the window's backing image, a test image
// and the printer all draw through here, so that what is printed and what is tested is what
// the window shows.
//
// Coordinates are the figure window's client pixels. Rectangles follow the rule the figures
// were designed with: (left, top, right, bottom) covers the pixels left ... right - 1 and
// top ... bottom - 1, outlined in the pen colour and filled with the brush colour. Every
// double becomes a pixel through one clamping conversion, so that any axis setting (a zero
// span, NaN, infinities, 1E300) draws something bounded and never overflows.

#include <orvek/collections/CollectionTypes.h>
#include <orvek/collections/FigureMapping.h>

#include <QColor>
#include <QFont>

#include <cstdint>
#include <string>
#include <vector>

class QFontMetrics;
class QPainter;

namespace orvek {

class OrvekCollectionFigure;

// The client area's margin right of the plot area: the X axis's last label may reach into
// it, not beyond.
inline constexpr std::int32_t RightMargin = 10;

// A colour in the 0x00BBGGRR encoding (255 is red) as a QColor.
QColor ToQColor(SettingsColor color);

// The figure window's font: about 8 points on a screen, given in pixels so that it scales
// with a window/viewport mapping (printing) instead of with the device's resolution.
QFont FigureFont();

// One axis label with its tick: the text's top-left corner and the tick line from
// (TickX1, TickY1) to (TickX2, TickY2), its end point excluded.
struct AxisMark {
    std::string Text;
    std::int32_t TextLeft = 0;
    std::int32_t TextTop = 0;
    std::int32_t TickX1 = 0, TickY1 = 0, TickX2 = 0, TickY2 = 0;
};

// The labels and ticks of the Y axis (11: 0% ... 100% for a histogram, MinY ... MaxY
// otherwise) and of the X axis (the class edges for a histogram, 11 from MinX to MaxX
// otherwise), placed with the text widths of `metrics`.
std::vector<AxisMark> YAxisMarks(const OrvekCollectionFigure& figure, const PlotRect& area,
                                  const QFontMetrics& metrics);
std::vector<AxisMark> XAxisMarks(const OrvekCollectionFigure& figure, const PlotRect& area,
                                  const QFontMetrics& metrics);
// Labels that would overlap the one before them are left out (their text is empty, their
// tick stays); the first and the last are kept. An X label stays within the client area,
// from 0 to RightMargin past the plot area.

// The plot area's left edge for `figure`: as designed (50), or further right when a Y axis
// label needs more room to its left.
std::int32_t PlotLeft(const OrvekCollectionFigure& figure, const QFontMetrics& metrics);

// Draws the rectangle (left, top, right, bottom), right and bottom excluded: the outline in
// `pen`, the inside in `brush`. An empty rectangle draws nothing; a reversed one is turned
// round first.
void DrawRectangle(QPainter& painter, std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom, const QColor& pen, const QColor& brush);

// Everything anew on a client area of `width` x `height`: the background white, then, with
// `hasCollections`, the axes, labels and ticks of the figure's view and the figure's
// collections (Repaint). `figure` may be none: a window without a figure is plain white.
void DrawFigure(QPainter& painter, std::int32_t width, std::int32_t height, OrvekCollectionFigure* figure,
                const PlotRect& area, bool hasCollections);

// The figure's collections in its current view over what is there: for Bar and Graph only
// the newest observation while the figure's FValueAdded is set, else all of them; the
// histogram's columns are cleared and drawn anew. Moves the figure's drawing state (the bar
// iterator, the graph's last points, the class fractions).
void Repaint(QPainter& painter, OrvekCollectionFigure& figure, const PlotRect& area);

// Where `figure` puts observations on `area`.
FigureMapping Mapping(const OrvekCollectionFigure& figure, const PlotRect& area);

} // namespace orvek
