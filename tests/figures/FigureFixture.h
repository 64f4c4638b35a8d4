#pragma once
// A figure drawn into an image through the figure drawing rules, without a window: the
// window seam draws into a QImage exactly as the figure window draws into its backing
// image. Collections made here are shown in the figure and go before it.

#include <orvek/collections/OrvekCollectionData.h>
#include "collections/FigureWindow.h"
#include "collections/OrvekCollectionFigure.h"
#include "figures/FigurePainter.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out);
QT_END_NAMESPACE

namespace orvek::testing {

class RecordingStatusLine : public CollectionStatusLine {
public:
    void SetPanelText(int panel, const std::string& text) override { panels[panel] = text; }
    void RepaintNow() override {}
    std::map<int, std::string> panels;
};

// The figure's window as an image of `width` x `height` with the plot area `area`.
class ImageWindow : public FigureWindow {
public:
    ImageWindow(int width, int height, const PlotRect& area, OrvekCollectionFigure& figure)
        : image(width, height, QImage::Format_RGB32), area(area), figure_(figure) {
        image.fill(Qt::gray); // anything not drawn shows
    }
    void SetCaption(const std::string&) override {}
    void ShowInFront() override {}
    CollectionStatusLine& AddStatusLine(OrvekCollectionData&, const std::string&) override {
        lines.push_back(std::make_unique<RecordingStatusLine>());
        return *lines.back();
    }
    void RemoveStatusLine(CollectionStatusLine& line) override {
        std::erase_if(lines, [&](const auto& held) { return held.get() == &line; });
    }
    void DrawFigure() override;
    void Repaint() override;
    PlotRect PlotArea() const override { return area; }
    WindowGeometry Geometry() const override { return {}; }
    void SetGeometry(const WindowGeometry&) override {}

    QImage image;
    PlotRect area;
    std::vector<std::unique_ptr<RecordingStatusLine>> lines;

private:
    OrvekCollectionFigure& figure_;
};

// Image 500 x 250 with the plot area 50, 10, 450, 210: W = 400, H = 200.
class DrawnFigure : public ::testing::Test {
protected:
    static constexpr PlotRect Area{50, 10, 450, 210};

    ImageWindow* window = nullptr; // set while the figure is made
    OrvekCollectionFigure figure{"Figure", [this](OrvekCollectionFigure& f) {
                                     auto made = std::make_unique<ImageWindow>(500, 250, Area, f);
                                     window = made.get();
                                     return made;
                                 }};
    std::vector<std::unique_ptr<OrvekCollectionData>> collections;

    // A collection of `color` with the observations (x, y), shown in the figure afterwards.
    OrvekCollectionData& Show(SettingsColor color, const std::vector<TObservation>& observations);
    // A collection already shown, then observed: each observation draws as in a run.
    OrvekCollectionData& ShowEmpty(SettingsColor color);
    QRgb Pixel(int x, int y) const { return window->image.pixel(x, y) & 0xFFFFFF; }
    // The rows of column x, from `top` to `bottom` inclusive, that have `color`.
    std::vector<int> RowsOf(int x, int top, int bottom, QRgb color) const;
    std::vector<int> ColumnsOf(int y, int left, int right, QRgb color) const;
};

inline constexpr QRgb Red = 0xFF0000, Blue = 0x0000FF, Black = 0x000000, White = 0xFFFFFF;
inline constexpr SettingsColor RedColor = 0x0000FF, BlueColor = 0xFF0000; // 0x00BBGGRR

std::vector<int> Range(int from, int to); // from ... to inclusive

} // namespace orvek::testing
