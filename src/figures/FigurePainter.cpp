/*
 * Draws a figure with a QPainter: a white ground, axes with labelled ticks, then the collections
 * as bars, lines or histogram classes. DrawFigure makes the whole picture and leaves the
 * collections to Repaint, which can also be called alone to draw over what is already there. The
 * axis marks are first laid out as AxisMark lists and then drawn, with the same font metrics for
 * both. Drawing also writes state: RestartDraw and FValueAdded on the figure, line ends and class
 * fractions on the collections. A graph uses those line ends to add one observation without
 * drawing its curve again.
 */
#include "figures/FigurePainter.h"

#include <orvek/collections/OrvekCollectionData.h>
#include <orvek/kernel/TextFormat.h>
#include "collections/OrvekCollectionFigure.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace orvek {
namespace {

// Also the colour behind labels and of emptied histogram columns, so it has to match the ground
// that DrawFigure fills.
const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);

// A line as the figures were designed to draw it: from the first point up to, not including,
// the second. Lines along an axis are filled as rectangles, so that they are exact on the
// screen and scale with the page when printed.
void DrawLine(QPainter& painter, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              const QColor& color) {
    if (y1 == y2) {
        if (x1 == x2) return;
        // Drawn backwards, the first point still counts and the second does not: x1 = 10 and x2 =
        // 5 fill pixels 6 to 10.
        const std::int32_t from = x1 < x2 ? x1 : x2 + 1;
        painter.fillRect(QRect(from, y1, std::abs(x2 - x1), 1), color);
    } else if (x1 == x2) {
        const std::int32_t from = y1 < y2 ? y1 : y2 + 1;
        painter.fillRect(QRect(x1, from, 1, std::abs(y2 - y1)), color);
    } else {
        // One pixel wide on the screen; on a scaled device (the printer) one client pixel.
        const bool scaled = painter.combinedTransform().m11() > 1.5;
        // In Qt a pen of width 0 is cosmetic, one device pixel at any scale; on a printer that
        // would be a hairline, so width 1 is used there and grows with the page.
        QPen pen(color, scaled ? 1 : 0);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(x1, y1, x2, y2);
    }
}

void DrawMarks(QPainter& painter, const std::vector<AxisMark>& marks) {
    // The painter must already carry the font the marks were laid out with, or the backgrounds and
    // positions no longer fit the texts.
    const QFontMetrics metrics = painter.fontMetrics();
    for (const AxisMark& mark : marks) {
        // A text left out for lack of room is empty here: its background has no width and only the
        // tick is drawn.
        const QString text = QString::fromStdString(mark.Text);
        // Written on the background colour, as the window's canvas writes text.
        painter.fillRect(
            QRect(mark.TextLeft, mark.TextTop, metrics.horizontalAdvance(text), metrics.height()), White);
        painter.setPen(Black);
        painter.drawText(QPoint(mark.TextLeft, mark.TextTop + metrics.ascent()), text);
        DrawLine(painter, mark.TickX1, mark.TickY1, mark.TickX2, mark.TickY2, Black);
    }
}

// The figure keeps its classes within 0 ... MaxClasses; a value set around that rule draws as
// the nearest of those, never as a loop over billions of columns.
std::int32_t DrawnClasses(const OrvekCollectionFigure& figure) {
    return std::clamp<std::int32_t>(figure.Classes, 0, OrvekCollectionFigure::MaxClasses);
}

int TextWidth(const QFontMetrics& metrics, const std::string& text) {
    return metrics.horizontalAdvance(QString::fromStdString(text));
}

void RepaintBars(QPainter& painter, OrvekCollectionFigure& figure, const PlotRect& area) {
    const double width = static_cast<double>(area.Right) - area.Left;
    const double dx = figure.MaxX - figure.MinX;
    // A bar is as wide as one unit of X: 500 pixels over a range of 100 give 5, over a range of
    // 1000 they give 0 and so the minimum of 2. With less than 2, w / 2 would be 0 and the bar
    // would vanish.
    std::int32_t w = dx != 0 ? TruncPixel(width / dx) : 2;
    if (w <= 1) w = 2;

    figure.RestartDraw = true;
    const FigureMapping mapping = Mapping(figure, area);
    const TObservation* o = nullptr;
    while (OrvekCollectionData* collection = figure.NextObservation(o)) {
        // Without an X range there is no scale to place a bar by, so the bars stand at the left
        // edge.
        std::int32_t left = area.Left, right = area.Left + w;
        if (dx != 0) {
            const std::int32_t cx = mapping.PixelX(o->X);
            left = cx - w / 2;
            right = cx + w / 2;
        }
        const QColor color = ToQColor(collection->Color());
        DrawRectangle(painter, left, mapping.BarTop(o->Y), right, area.Bottom, color, color);
    }
}

void RepaintGraph(QPainter& painter, OrvekCollectionFigure& figure, const PlotRect& area) {
    const FigureMapping mapping = Mapping(figure, area);
    for (OrvekCollectionData* collection : figure.Collections()) {
        const std::vector<TObservation>& observations = collection->Observations();
        const QColor color = ToQColor(collection->Color());
        std::size_t start = 0;
        // After an added value only the newest observation is drawn, joined to the LastPoint kept
        // from the previous pass. The first collection that has observations clears the flag, so
        // those after it are drawn in full.
        if (figure.FValueAdded && !observations.empty()) {
            start = observations.size() - 1;
            figure.FValueAdded = false;
        } else {
            // An x of -1 means that no point precedes, so a full drawing does not start with a
            // line from where the last one ended.
            collection->LastPoint = {-1, -1};
            // Everything before the first X beyond MinX is skipped anyway.
            start = static_cast<std::size_t>(collection->FirstAfter(figure.MinX));
        }
        for (std::size_t i = start; i < observations.size(); ++i) {
            const TObservation& o = observations[i];
            // Skipping leaves LastPoint alone, so the line runs on from the last drawn observation
            // to the next drawn one.
            if (!mapping.Drawn(o.X)) continue;
            // A zero or odd span gives points far out (or at 0 for NaN), limited, never a fault.
            collection->CurrentPoint = {mapping.PixelX(o.X), mapping.PixelY(o.Y)};
            // A first point alone leaves no mark. DrawLine leaves out the end of each segment,
            // which the next segment starts with.
            if (collection->LastPoint.x != -1)
                DrawLine(painter, collection->LastPoint.x, collection->LastPoint.y,
                         collection->CurrentPoint.x, collection->CurrentPoint.y, color);
            collection->LastPoint = collection->CurrentPoint;
        }
    }
}

void RepaintHistogram(QPainter& painter, OrvekCollectionFigure& figure, const PlotRect& area) {
    const double height = static_cast<double>(area.Bottom) - area.Top;
    const std::int64_t classes = DrawnClasses(figure);
    // Columns have a whole number of pixels: 500 pixels for 12 classes give 41 each, and the 8
    // left over stay free at the right.
    std::int64_t w =
        classes != 0
            ? TruncPixel((static_cast<double>(area.Right) - area.Left) / static_cast<double>(classes))
            : 2;
    if (w <= 1) w = 2;
    // Worked out in 64 bits, since i * w may exceed 32, and then limited. With Left = 50 and w =
    // 41, class 1 runs from 51 up to but not including 91 and class 2 starts at 92, which leaves a
    // gap of one pixel.
    const auto columnLeft = [&](std::int64_t i) { return LimitedPixel(area.Left + 1 + (i - 1) * w); };
    const auto columnRight = [&](std::int64_t i) {
        return LimitedPixel(area.Left + 1 + (i - 1) * w + w - 1);
    };

    // Empties the columns so that bars from an earlier pass do not show through. It starts one
    // pixel above the area because a cumulative mark at 100% lies there, and stops short of the
    // axis line at Bottom.
    for (std::int64_t i = 1; i <= classes; ++i)
        DrawRectangle(painter, columnLeft(i), area.Top - 1, columnRight(i), area.Bottom, White, White);

    const std::vector<OrvekCollectionData*>& collections = figure.Collections();
    // Even views get bars and views other than Discrete get cumulative marks, so an even view that
    // is not Discrete gets both, the marks on top.
    if (figure.HistogramView % 2 == 0) {
        std::vector<THistogramClass*> bars;
        for (std::int64_t i = 1; i <= classes; ++i) {
            bars.clear();
            for (OrvekCollectionData* collection : collections) {
                // Classes laid out for another figure may be fewer: such a class has no bar.
                if (collection->Count() <= 0 || static_cast<std::size_t>(i) >= collection->ClassCounts.size())
                    continue;
                THistogramClass& k = collection->ClassCounts[static_cast<std::size_t>(i)];
                // Count is above zero here, as empty collections were skipped. 30 of 120
                // observations give 0.25, a bar of 100 pixels in an area 400 high.
                k.Fraction = static_cast<double>(k.Count) / collection->Count();
                k.Color = collection->Color();
                bars.push_back(&k);
            }
            // The tallest first, each lower one over it, so every collection shows at its top.
            std::stable_sort(
                bars.begin(), bars.end(),
                [](const THistogramClass* a, const THistogramClass* b) { return a->Fraction > b->Fraction; });
            // The stable sort keeps equal fractions in the order of the collections, so the later
            // collection's bar covers the earlier one's.
            for (const THistogramClass* k : bars)
                DrawRectangle(painter, columnLeft(i),
                              LimitedPixel(std::int64_t{area.Bottom} - RoundPixel(height * k->Fraction)),
                              columnRight(i), area.Bottom, Black, ToQColor(k->Color));
        }
    }
    if (figure.HistogramView != Discrete) {
        for (OrvekCollectionData* collection : collections) {
            if (collection->Count() <= 0) continue;
            const QColor color = ToQColor(collection->Color());
            // The classes between the outer two: values outside them leave the marks below the top.
            const std::int64_t inner = std::min<std::int64_t>(
                classes, static_cast<std::int64_t>(collection->ClassCounts.size()) - 2);
            double cumulative = 0;
            // With two classes or fewer, inner is zero or negative and nothing is drawn; the size
            // is made signed before 2 is taken off, so it cannot wrap round.
            for (std::int64_t i = 1; i <= inner; ++i) {
                cumulative += collection->ClassCounts[static_cast<std::size_t>(i)].Count;
                const double fraction = cumulative / collection->Count();
                const std::int32_t top =
                    LimitedPixel(std::int64_t{area.Bottom} - RoundPixel(height * fraction) - 1);
                DrawRectangle(painter, columnLeft(i), top, columnRight(i), top + 2, color, color);
            }
        }
    }
}

} // namespace

FigureMapping Mapping(const OrvekCollectionFigure& figure, const PlotRect& area) {
    return {figure.ViewType, figure.MinX, figure.MaxX, figure.MinY, figure.MaxY, area};
}

QColor ToQColor(SettingsColor color) {
    // Red is in the lowest byte, then green, then blue: 0xFF8000 is red 0, green 128, blue 255.
    // Higher bits are ignored.
    const auto bits = static_cast<std::uint32_t>(color);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

QFont FigureFont() {
    QFont font = QGuiApplication::font();
    // A size in pixels, not points, keeps the text in the units in which the marks are laid out,
    // whatever the resolution of the screen or printer.
    font.setPixelSize(11);
    return font;
}

namespace {

// The texts a mark covers along its axis: [from, to) in pixels, with a gap after it so that
// two labels never touch.
struct TextSpan {
    std::int64_t from, to;
    bool Meets(const TextSpan& other) const { return from < other.to && other.from < to; }
};

// Leaves out the texts of marks that would overlap a text kept before them, keeping the
// first and the last (the axis's ends); their ticks stay. A label written over another
// reads as neither.
template <typename Span> void LeaveOutOverlappingTexts(std::vector<AxisMark>& marks, Span span) {
    if (marks.size() < 2) return;
    std::vector<std::size_t> kept{0};
    // Each text is compared only with the last one kept. Spans [0,30), [20,50), [40,70) and
    // [60,90) first keep the first and third; the last then displaces the third, so the two ends
    // remain.
    for (std::size_t i = 1; i + 1 < marks.size(); ++i)
        if (!span(marks[i]).Meets(span(marks[kept.back()]))) kept.push_back(i);
    const TextSpan last = span(marks.back());
    while (kept.size() > 1 && last.Meets(span(marks[kept.back()])))
        kept.pop_back();
    // When even the two ends overlap, the first one wins.
    if (!last.Meets(span(marks.front()))) kept.push_back(marks.size() - 1);
    // Texts are cleared only after the choice is made, because a span may be measured from the
    // text. The kept indices ascend, so one pass finds them.
    std::size_t next = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (next < kept.size() && kept[next] == i)
            ++next;
        else
            marks[i].Text.clear();
    }
}

constexpr int LabelGap = 4;

// The label of the Y axis's mark i (0 at the bottom, 10 at the top).
std::string YAxisText(const OrvekCollectionFigure& figure, int i) {
    return figure.ViewType == FigureKind::Histogram
               ? std::to_string(10 * i) + "%"
               : FormatFixed(figure.MinY + i * (figure.MaxY - figure.MinY) / 10, 1);
}

} // namespace

std::int32_t PlotLeft(const OrvekCollectionFigure& figure, const QFontMetrics& metrics) {
    std::int32_t left = PlotRect().Left;
    // Makes room for the widest label, the gap of 5 that YAxisMarks leaves and one pixel at the
    // window's edge: a label 60 wide needs Left = 66 and then starts at 1.
    for (int i = 0; i <= 10; ++i)
        left = std::max(left, TextWidth(metrics, YAxisText(figure, i)) + 5 + 1);
    return std::min(left, PixelLimit);
}

std::vector<AxisMark> YAxisMarks(const OrvekCollectionFigure& figure, const PlotRect& area,
                                  const QFontMetrics& metrics) {
    std::vector<AxisMark> marks;
    // The extra pixel puts the top mark one above the area: from Top = 10 to Bottom = 409 the step
    // is 40 and mark 10 lies at 9.
    const double step = (static_cast<double>(area.Bottom) - area.Top + 1) / 10;
    for (int i = 0; i <= 10; ++i) {
        AxisMark mark;
        mark.Text = YAxisText(figure, i);
        const std::int32_t ty = TruncPixel(area.Bottom - i * step);
        mark.TextLeft = area.Left - TextWidth(metrics, mark.Text) - 5;
        mark.TextTop = ty - 8;
        mark.TickX1 = area.Left - 4;
        mark.TickY1 = ty;
        mark.TickX2 = area.Left;
        mark.TickY2 = ty;
        marks.push_back(std::move(mark));
    }
    const std::int64_t height = metrics.height();
    LeaveOutOverlappingTexts(marks, [height](const AxisMark& mark) {
        return TextSpan{mark.TextTop, mark.TextTop + height};
    });
    return marks;
}

std::vector<AxisMark> XAxisMarks(const OrvekCollectionFigure& figure, const PlotRect& area,
                                  const QFontMetrics& metrics) {
    std::vector<AxisMark> marks;
    const double width = static_cast<double>(area.Right) - area.Left;
    std::int32_t n = 10;
    double step = width / 10;
    if (figure.ViewType == FigureKind::Histogram) {
        // A histogram has a mark at each class border, one more than it has classes. Without
        // classes, 1 avoids a division by zero.
        n = DrawnClasses(figure) > 0 ? DrawnClasses(figure) : 1;
        step = width / n;
    }
    for (std::int32_t i = 0; i <= n; ++i) {
        AxisMark mark;
        // A histogram's classes divide the values observed, so its X axis starts at MinY: with
        // MinY = 20 and a width of 5, mark 2 reads 30.0.
        mark.Text = figure.ViewType == FigureKind::Histogram
                        ? FormatFixed(figure.MinY + i * figure.ClassWidth, 1)
                        : FormatFixed(figure.MinX + i * (figure.MaxX - figure.MinX) / 10, 1);
        const double x = area.Left + i * step;
        const std::int32_t width = TextWidth(metrics, mark.Text);
        // Centred on the tick, then moved left to end within the right margin; the limit of 0
        // comes last, so a text too wide for both keeps its start visible.
        mark.TextLeft = std::max(0, std::min(TruncPixel(x - width / 2), area.Right + RightMargin - width));
        mark.TextTop = area.Bottom + 3;
        mark.TickX1 = mark.TickX2 = TruncPixel(x);
        mark.TickY1 = area.Bottom;
        mark.TickY2 = area.Bottom + 4;
        marks.push_back(std::move(mark));
    }
    LeaveOutOverlappingTexts(marks, [&metrics](const AxisMark& mark) {
        return TextSpan{mark.TextLeft,
                        std::int64_t{mark.TextLeft} + TextWidth(metrics, mark.Text) + LabelGap};
    });
    return marks;
}

void DrawRectangle(QPainter& painter, std::int32_t left, std::int32_t top, std::int32_t right,
                   std::int32_t bottom, const QColor& pen, const QColor& brush) {
    // Corners may come in either order. Right and bottom are not included: 10 to 14 covers pixels
    // 10 to 13.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const std::int32_t width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0) return;
    // Up to 2 pixels wide or high, the outline alone covers the rectangle and the brush colour
    // does not show.
    if (width > 2 && height > 2) painter.fillRect(QRect(left + 1, top + 1, width - 2, height - 2), brush);
    painter.fillRect(QRect(left, top, width, 1), pen);
    painter.fillRect(QRect(left, bottom - 1, width, 1), pen);
    painter.fillRect(QRect(left, top, 1, height), pen);
    painter.fillRect(QRect(right - 1, top, 1, height), pen);
}

void DrawFigure(QPainter& painter, std::int32_t width, std::int32_t height, OrvekCollectionFigure* figure,
                const PlotRect& area, bool hasCollections) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Must come before the metrics are taken from the painter below, since these place the labels.
    painter.setFont(FigureFont());
    painter.fillRect(QRect(0, 0, width, height), White);
    if (hasCollections && figure != nullptr) {
        painter.fillRect(QRect(area.Left, area.Top, area.Right - area.Left, area.Bottom - area.Top), White);
        if (figure->ViewType != FigureKind::None) {
            DrawLine(painter, area.Left, area.Bottom, area.Right, area.Bottom, Black);
            DrawLine(painter, area.Left, area.Top, area.Left, area.Bottom, Black);
            const QFontMetrics metrics = painter.fontMetrics();
            DrawMarks(painter, YAxisMarks(*figure, area, metrics));
            DrawMarks(painter, XAxisMarks(*figure, area, metrics));
        }
    }
    // Comes after the axes, so the collections are drawn over them.
    if (figure != nullptr && figure->ViewType != FigureKind::None) Repaint(painter, *figure, area);
    painter.restore();
}

void Repaint(QPainter& painter, OrvekCollectionFigure& figure, const PlotRect& area) {
    // The painter may be the caller's own, so its settings are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    switch (figure.ViewType) {
    case FigureKind::Bar:
        RepaintBars(painter, figure, area);
        break;
    case FigureKind::Graph:
        RepaintGraph(painter, figure, area);
        break;
    case FigureKind::Histogram:
        RepaintHistogram(painter, figure, area);
        break;
    case FigureKind::None:
        break;
    }
    painter.restore();
}

} // namespace orvek
