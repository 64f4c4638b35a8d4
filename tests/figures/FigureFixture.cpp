/*
 * Draws a figure into an image and reads it back as ascending lists of pixel positions, which
 * tests compare with Range.
 */
#include "FigureFixture.h"

#include <QPainter>

namespace orvek::testing {

void ImageWindow::DrawFigure() {
    QPainter painter(&image);
    orvek::DrawFigure(painter, image.width(), image.height(), &figure_, area, !lines.empty());
}

void ImageWindow::Repaint() {
    QPainter painter(&image);
    orvek::Repaint(painter, figure_, area);
}

OrvekCollectionData& DrawnFigure::Show(SettingsColor color, const std::vector<TObservation>& observations) {
    auto collection = std::make_unique<OrvekCollectionData>();
    collection->SetColor(color);
    // Observations go in before the figure knows the collection, so none is drawn singly.
    for (const TObservation& o : observations)
        collection->Collect(o.X, o.Y);
    figure.AddCollection(*collection, "Collection " + std::to_string(collections.size() + 1));
    collections.push_back(std::move(collection));
    // Growing the vector moves only the pointers, so references returned earlier stay valid.
    return *collections.back();
}

OrvekCollectionData& DrawnFigure::ShowEmpty(SettingsColor color) {
    return Show(color, {});
}

// Pixel masks off the alpha byte, so a `color` with alpha set, such as a qRgb value, matches
// nothing.
std::vector<int> DrawnFigure::RowsOf(int x, int top, int bottom, QRgb color) const {
    std::vector<int> rows;
    for (int y = top; y <= bottom; ++y)
        if (Pixel(x, y) == color) rows.push_back(y);
    return rows;
}

std::vector<int> DrawnFigure::ColumnsOf(int y, int left, int right, QRgb color) const {
    std::vector<int> columns;
    for (int x = left; x <= right; ++x)
        if (Pixel(x, y) == color) columns.push_back(x);
    return columns;
}

std::vector<int> Range(int from, int to) {
    std::vector<int> values;
    // Range(3, 5) gives 3, 4, 5; `from` above `to` gives an empty list.
    for (int v = from; v <= to; ++v)
        values.push_back(v);
    return values;
}

} // namespace orvek::testing
