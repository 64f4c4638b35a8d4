// The drawing rules of a figure, pixel by pixel, in an image of 500 x 250 with the plot area
// 50, 10, 450, 210 (W = 400, H = 200): bar places and widths, the zero spans, the graph's
// skipping and joining, the histogram's columns, sorting and cumulative marks, the axis
// labels, and settings that must draw without failing.

#include "FigureFixture.h"

#include <orvek/kernel/TextFormat.h>

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <limits>

namespace orvek::testing {
namespace {

using Columns = std::vector<int>;

TEST(PixelConversion, RoundsHalvesToEvenCutsTowardZeroAndStaysInRange) {
    struct Case {
        double value;
        std::int32_t rounded, cut;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : std::vector<Case>{{0.5, 0, 0},
                                           {1.5, 2, 1},
                                           {2.5, 2, 2},
                                           {2.5000001, 3, 2},
                                           {-0.5, 0, 0},
                                           {-1.5, -2, -1},
                                           {-2.7, -3, -2},
                                           {nan, 0, 0},
                                           {inf, PixelLimit, PixelLimit},
                                           {-inf, -PixelLimit, -PixelLimit},
                                           {1E300, PixelLimit, PixelLimit},
                                           {-1E300, -PixelLimit, -PixelLimit}}) {
        EXPECT_EQ(RoundPixel(c.value), c.rounded) << c.value;
        EXPECT_EQ(TruncPixel(c.value), c.cut) << c.value;
    }
}

TEST(PixelConversion, ColoursAreBlueGreenRed) {
    EXPECT_EQ(ToQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(ToQColor(0x00FF00), QColor(0, 255, 0));
    EXPECT_EQ(ToQColor(0x123456), QColor(0x56, 0x34, 0x12));
}

TEST(Rectangles, CoverLeftToRightMinusOneAndTopToBottomMinusOne) {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        DrawRectangle(painter, 2, 3, 8, 7, Qt::black, Qt::red);
        DrawRectangle(painter, 12, 12, 12, 18, Qt::black, Qt::red); // empty: nothing
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 2 && x <= 7 && y >= 3 && y <= 6;
            const bool edge = inside && (x == 2 || x == 7 || y == 3 || y == 6);
            const QRgb expected = !inside ? White : edge ? Black : Red;
            ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, expected) << x << "," << y;
        }
}

// One bar of the bar view: its columns on row 150 and its rows on its first column.
struct BarCase {
    std::string name;
    double minX, maxX, x;
    Columns columns;
};

class OneBar : public DrawnFigure, public ::testing::WithParamInterface<BarCase> {};

TEST_P(OneBar, SitsAtItsXWithTheWidthTheAxisGives) {
    const BarCase& c = GetParam();
    figure.MinX = c.minX;
    figure.MaxX = c.maxX;
    figure.SetViewType(FigureKind::Bar);
    Show(RedColor, {{c.x, 50}});
    EXPECT_EQ(ColumnsOf(150, 0, 499, Red), c.columns);
    // Y = 50 of 0 ... 100: from row 210 - round(0.5 H) = 110 down to the axis, excluded.
    EXPECT_EQ(RowsOf(c.columns.front(), 0, 249, Red), Range(110, 209));
    EXPECT_EQ(Pixel(c.columns.front() + 1, 210), Black); // the X axis is not covered
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneBar,
    ::testing::Values(BarCase{"MoreValuesThanPixels_TwoWide", 0, 1000, 500, {249, 250}},
                      BarCase{"FourPixelsPerUnit_FourWide", 0, 100, 50, {248, 249, 250, 251}},
                      // w = 5: w div 2 on either side of the centre, the right edge excluded
                      BarCase{"OddWidth_OnePixelLess", 0, 80, 40, {248, 249, 250, 251}},
                      BarCase{"HalfPixelRoundsDown_ToEven", 0, 800, 5, {51, 52}},
                      BarCase{"HalfPixelRoundsUp_ToEven", 0, 800, 7, {53, 54}},
                      BarCase{"AtMinX_IsDrawn", 0, 1000, 0, {49, 50}},
                      BarCase{"AtMaxX_IsDrawn", 0, 1000, 1000, {449, 450}},
                      BarCase{"ZeroXSpan_AtTheLeftTwoWide", 100, 100, 100, {50, 51}}),
    [](const auto& info) { return info.param.name; });

TEST_F(DrawnFigure, BarsOutsideTheXAxisAreNotDrawn) {
    figure.SetViewType(FigureKind::Bar);
    figure.MinX = 100;
    figure.MaxX = 500;
    Show(RedColor, {{50, 50}, {600, 50}});
    EXPECT_TRUE(ColumnsOf(150, 0, 499, Red).empty());
}

TEST_F(DrawnFigure, ZeroYSpanDrawsBarsOfHeightZero) {
    figure.SetViewType(FigureKind::Bar);
    figure.MinY = figure.MaxY = 50;
    Show(RedColor, {{500, 80}, {600, 20}});
    for (int y = 0; y < 250; ++y)
        ASSERT_TRUE(ColumnsOf(y, 0, 499, Red).empty()) << y;
    EXPECT_EQ(ColumnsOf(210, 50, 449, Black), Range(50, 449)); // the axis is there
}

TEST_F(DrawnFigure, AtEqualXTheLowerBarIsDrawnOverTheHigher) {
    figure.SetViewType(FigureKind::Bar);
    Show(BlueColor, {{500, 25}});
    Show(RedColor, {{500, 75}});
    EXPECT_EQ(RowsOf(249, 0, 249, Red), Range(60, 159));
    EXPECT_EQ(RowsOf(249, 0, 249, Blue), Range(160, 209));
}

TEST_F(DrawnFigure, ANewObservationAddsOneBarOverWhatIsThere) {
    figure.SetViewType(FigureKind::Bar);
    OrvekCollectionData& data = ShowEmpty(RedColor);
    data.Collect(250, 50);
    window->image.setPixel(300, 100, qRgb(0, 0, 255)); // not redrawn by the next bar
    data.Collect(500, 100);
    EXPECT_EQ(ColumnsOf(150, 0, 499, Red), (Columns{149, 150, 249, 250}));
    EXPECT_EQ(RowsOf(249, 0, 249, Red), Range(10, 209));
    EXPECT_EQ(Pixel(300, 100), Blue);
}

TEST_F(DrawnFigure, GraphSkipsMinXAndJoinsThePointsInsideTheAxis) {
    figure.SetViewType(FigureKind::Graph);
    // (0, 50) lies at MinX and (1200, 50) beyond MaxX: both skipped, the line goes on.
    Show(RedColor, {{0, 50}, {100, 50}, {1200, 50}, {500, 50}, {1000, 50}});
    EXPECT_EQ(ColumnsOf(110, 0, 499, Red), Range(90, 449));
    EXPECT_EQ(figure.Collections()[0]->LastPoint.x, 450);
    EXPECT_EQ(figure.Collections()[0]->LastPoint.y, 110);
}

TEST_F(DrawnFigure, GraphAddsOneSegmentPerNewObservation) {
    figure.SetViewType(FigureKind::Graph);
    OrvekCollectionData& data = ShowEmpty(RedColor);
    data.Collect(100, 50);
    EXPECT_TRUE(ColumnsOf(110, 0, 499, Red).empty()); // a first point draws no line
    data.Collect(300, 50);
    EXPECT_EQ(ColumnsOf(110, 0, 499, Red), Range(90, 169));
    window->image.setPixel(400, 150, qRgb(0, 0, 255));
    data.Collect(500, 100); // from (170, 110) to (250, 10)
    EXPECT_EQ(Pixel(210, 60), Red);
    EXPECT_EQ(Pixel(400, 150), Blue); // nothing else was drawn anew
    EXPECT_EQ(ColumnsOf(110, 0, 169, Red), Range(90, 169));
}

TEST_F(DrawnFigure, SwitchingTheViewRedrawsEverythingFromMinX) {
    Show(RedColor, {{100, 50}, {300, 50}});
    figure.SetViewType(FigureKind::Graph);
    figure.DrawFigure();
    EXPECT_EQ(ColumnsOf(110, 0, 499, Red), Range(90, 169));
    figure.SetViewType(FigureKind::Bar);
    figure.DrawFigure();
    EXPECT_EQ(ColumnsOf(110, 0, 499, Red), (Columns{89, 90, 169, 170}));
}

// Two collections, four classes of 25 from 0: columns 51 ... 149, 151 ... 249, ...
class Histogram : public DrawnFigure {
protected:
    void SetUp() override {
        figure.Classes = 4;
        figure.ClassWidth = 25;
        figure.MinY = 0;
        figure.SetViewType(FigureKind::Histogram);
    }
    void Draw(std::uint8_t view) {
        figure.HistogramView = view;
        figure.MakeHistograms();
        figure.DrawFigure();
    }
};

TEST_F(Histogram, ColumnsLeaveAGapAndTheLowerBarIsDrawnOverTheHigher) {
    Show(RedColor, {{1, 10}, {2, 10}, {3, 30}, {4, 30}});  // class 1: 0.5, class 2: 0.5
    Show(BlueColor, {{1, 10}, {2, 30}, {3, 30}, {4, 30}}); // class 1: 0.25, class 2: 0.75
    Draw(Discrete);
    // Class 1: red to 0.5 (row 110), blue to 0.25 (row 160) over it, black outlines.
    EXPECT_EQ(Pixel(100, 109), White);
    EXPECT_EQ(RowsOf(100, 0, 215, Black), (Columns{110, 160, 209, 210}));
    EXPECT_EQ(RowsOf(100, 0, 249, Red), Range(111, 159));
    EXPECT_EQ(RowsOf(100, 0, 249, Blue), Range(161, 208));
    EXPECT_EQ(ColumnsOf(130, 40, 150, Black), (Columns{50, 51, 149})); // axis, outline, outline
    EXPECT_EQ(Pixel(150, 130), White);                                 // the gap between columns
    // Class 2: blue is the taller one now, and red is drawn over it.
    EXPECT_EQ(RowsOf(200, 0, 249, Blue), Range(61, 109));
    EXPECT_EQ(RowsOf(200, 0, 249, Red), Range(111, 208));
    // Empty classes have no bar.
    EXPECT_EQ(RowsOf(300, 0, 209, White), Range(0, 209));
}

TEST_F(Histogram, CumulativeMarksAreTwoPixelsHighAcrossTheColumn) {
    Show(RedColor, {{1, 10}, {2, 10}, {3, 30}, {4, 30}});
    Show(BlueColor, {{1, 10}, {2, 30}, {3, 30}, {4, 30}});
    Draw(Cumulative);
    // Red: 0.5 after class 1 (rows 109, 110), 1 from class 2 on (rows 9, 10).
    EXPECT_EQ(RowsOf(100, 0, 209, Red), (Columns{109, 110}));
    EXPECT_EQ(RowsOf(100, 0, 209, Blue), (Columns{159, 160})); // 0.25
    EXPECT_EQ(ColumnsOf(109, 40, 160, Red), Range(51, 149));
    for (int x : {200, 300, 400}) { // both at 1: blue, drawn later, lies over red
        EXPECT_EQ(RowsOf(x, 0, 209, Red), Columns{}) << x;
        EXPECT_EQ(RowsOf(x, 0, 209, Blue), (Columns{9, 10})) << x;
    }
    EXPECT_EQ(RowsOf(100, 0, 209, White).size(), 210u - 4); // no bars
}

TEST_F(Histogram, BothDrawsBarsThenMarks) {
    Show(RedColor, {{1, 10}, {2, 10}, {3, 30}, {4, 30}});
    Draw(Both);
    // The bar of 0.5 (rows 110 ... 209, outlined) and the mark at 0.5 over its top outline.
    EXPECT_EQ(RowsOf(100, 0, 209, Red), Range(109, 208));
    EXPECT_EQ(RowsOf(100, 0, 209, Black), (Columns{209}));
    EXPECT_EQ(RowsOf(200, 0, 209, Red).front(), 9); // the mark at 1 above the second bar
}

TEST_F(Histogram, ValuesOutsideTheClassesKeepTheMarksBelowTheTop) {
    Show(RedColor, {{1, 10}, {2, 500}, {3, -100}, {4, 60}}); // one above, one below the classes
    Draw(Cumulative);
    EXPECT_EQ(RowsOf(100, 0, 209, Red), (Columns{159, 160})); // 1 of 4: -100 is in entry 0
    EXPECT_EQ(RowsOf(400, 0, 209, Red), (Columns{109, 110})); // 2 of 4 at the last class
}

TEST_F(Histogram, EachDrawingClearsTheColumnsFirst) {
    OrvekCollectionData& data = Show(RedColor, {{1, 10}, {2, 10}});
    Draw(Discrete);
    EXPECT_EQ(RowsOf(100, 0, 209, Red), Range(11, 208)); // 1 of 1: the full height
    data.Collect(3, 30);
    data.Collect(4, 30); // the share of class 1 falls to 0.5
    EXPECT_EQ(RowsOf(100, 0, 209, Red), Range(111, 208));
    EXPECT_EQ(RowsOf(100, 0, 110, White), Range(0, 109));
}

TEST_F(Histogram, NoClassesDrawsNoColumnsNoBarsNoMarks) {
    figure.Classes = 0;
    OrvekCollectionData& data = Show(RedColor, {{1, 10}, {2, 500}});
    Draw(Both);
    EXPECT_EQ(data.ClassCounts.size(), 2u);
    for (int y = 10; y < 210; ++y)
        ASSERT_EQ(ColumnsOf(y, 51, 449, White), Range(51, 449)) << y;
    std::vector<int> ticks;
    for (int x = 40; x < 460; ++x)
        if (Pixel(x, 212) == Black) ticks.push_back(x);
    EXPECT_EQ(ticks, (Columns{50, 450})); // n = 1: the two ends
}

TEST_F(Histogram, ExampleAxesAreLabelledFromMinYInClassStepsAndInPercent) {
    figure.MinY = 50;
    figure.ClassWidth = 10;
    figure.Classes = 20;
    Show(RedColor, {{1, 55}});
    Draw(Discrete);
    const QFontMetrics metrics(FigureFont());
    const std::vector<AxisMark> x = XAxisMarks(figure, Area, metrics);
    const std::vector<AxisMark> y = YAxisMarks(figure, Area, metrics);
    ASSERT_EQ(x.size(), 21u);
    ASSERT_EQ(y.size(), 11u);
    for (int i = 0; i <= 20; ++i) {
        // 20 pixels a class leave room for every other label: the others would overlap. The
        // last one ends within the window's right margin, which leaves no room for the 18th.
        const std::string text = FormatFixed(50 + 10 * i, 1);
        EXPECT_EQ(x[i].Text, i % 2 == 0 && i != 18 ? text : "") << i;
        EXPECT_EQ(x[i].TickX1, 50 + 20 * i); // W / Classes = 20
        const int width = metrics.horizontalAdvance(QString::fromStdString(text));
        EXPECT_EQ(x[i].TextLeft, i < 20 ? 50 + 20 * i - width / 2 : 450 + RightMargin - width);
        EXPECT_EQ(x[i].TextTop, 213);
        EXPECT_EQ(RowsOf(50 + 20 * i, 210, 212, Black), Range(210, 212)) << i; // the tick
    }
    EXPECT_EQ(x.front().Text, "50.0");
    EXPECT_EQ(x.back().Text, "250.0");
    for (int i = 0; i <= 10; ++i) {
        EXPECT_EQ(y[i].Text, std::to_string(10 * i) + "%");
        const int ty = static_cast<int>(210 - i * 20.1); // (H + 1) / 10 a step
        EXPECT_EQ(y[i].TickY1, ty);
        EXPECT_EQ(y[i].TextTop, ty - 8);
        const int width = metrics.horizontalAdvance(QString::fromStdString(y[i].Text));
        EXPECT_EQ(y[i].TextLeft + width, 45); // right-aligned 5 pixels left of the axis
        EXPECT_EQ(ColumnsOf(ty, 46, 49, Black), Range(46, 49)) << i; // the tick, up to the axis
    }
}

TEST_F(DrawnFigure, BarAndGraphAxesRunFromMinToMaxAndFollowTheMovedAxis) {
    figure.SetViewType(FigureKind::Bar);
    OrvekCollectionData& data = ShowEmpty(RedColor);
    const QFontMetrics metrics(FigureFont());
    std::vector<std::string> texts;
    for (const AxisMark& mark : YAxisMarks(figure, Area, metrics))
        texts.push_back(mark.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0.0", "10.0", "20.0", "30.0", "40.0", "50.0", "60.0", "70.0",
                                               "80.0", "90.0", "100.0"}));
    data.Collect(1200, 50); // beyond MaxX: the axis moves on by half its span
    texts.clear();
    for (const AxisMark& mark : XAxisMarks(figure, Area, metrics))
        texts.push_back(mark.Text);
    EXPECT_EQ(texts.front(), "500.0");
    EXPECT_EQ(texts[1], "600.0");
    EXPECT_EQ(texts.back(), "1500.0");
    EXPECT_EQ(ColumnsOf(150, 0, 499, Red), (Columns{329, 330})); // 1200 of 500 ... 1500
}

TEST_F(DrawnFigure, WithoutCollectionsEveryViewIsPlainWhite) {
    for (FigureKind view : {FigureKind::Bar, FigureKind::Graph, FigureKind::Histogram, FigureKind::None}) {
        window->image.fill(Qt::gray);
        figure.SetViewType(view);
        figure.DrawFigure();
        for (int y = 0; y < 250; ++y)
            ASSERT_EQ(ColumnsOf(y, 0, 499, White).size(), 500u) << static_cast<int>(view) << " row " << y;
    }
}

TEST_F(DrawnFigure, NoneViewDrawsNeitherAxesNorCollections) {
    Show(RedColor, {{500, 50}});
    figure.SetViewType(FigureKind::None);
    figure.DrawFigure();
    for (int y = 0; y < 250; ++y)
        ASSERT_EQ(ColumnsOf(y, 0, 499, White).size(), 500u) << y;
}

// Axis settings and window sizes that the panel and the settings file let through: each
// draws in every view and finishes, with every pixel position held in range.
struct HostileCase {
    std::string name;
    double minX, maxX, minY, maxY, classWidth;
    std::int32_t classes;
    PlotRect area;
};

class HostileSettings : public DrawnFigure, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSettings, DrawWithoutFailingInEveryView) {
    const HostileCase& c = GetParam();
    std::vector<TObservation> observations;
    for (int i = 0; i < 60; ++i)
        observations.push_back({i * 20.0, (i % 7) * 15.0 - 10});
    Show(RedColor, observations);
    Show(BlueColor, observations);
    figure.MinX = c.minX;
    figure.MaxX = c.maxX;
    figure.MinY = c.minY;
    figure.MaxY = c.maxY;
    figure.Classes = c.classes;
    figure.ClassWidth = c.classWidth;
    window->area = c.area;
    for (FigureKind view : {FigureKind::Bar, FigureKind::Graph, FigureKind::Histogram}) {
        for (std::uint8_t histogramView : {Discrete, Cumulative, Both}) {
            figure.SetViewType(view);
            figure.HistogramView = histogramView;
            if (view == FigureKind::Histogram) figure.MakeHistograms();
            window->image.fill(Qt::gray);
            figure.DrawFigure();
            EXPECT_EQ(Pixel(0, 0), White);             // drawn from the background on
            figure.Collections()[0]->Collect(500, 50); // and one observation more, as in a run
        }
    }
    for (const OrvekCollectionData* data : figure.Collections()) {
        EXPECT_LE(std::abs(data->CurrentPoint.x), PixelLimit + 1000);
        EXPECT_LE(std::abs(data->CurrentPoint.y), PixelLimit + 1000);
    }
}

const double Nan = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileSettings,
    ::testing::Values(HostileCase{"ZeroSpans", 100, 100, 50, 50, 0, 20, {50, 10, 450, 210}},
                      HostileCase{"NotANumber", Nan, Nan, Nan, Nan, Nan, 20, {50, 10, 450, 210}},
                      HostileCase{"Infinite", -Inf, Inf, -Inf, Inf, Inf, 20, {50, 10, 450, 210}},
                      HostileCase{"Huge", -1E300, 1E300, 1E300, -1E300, 1E300, 20, {50, 10, 450, 210}},
                      HostileCase{"Tiny", 0, 1E-300, 0, 1E-300, 1E-300, 20, {50, 10, 450, 210}},
                      HostileCase{"Reversed", 1000, 0, 100, 0, -10, 20, {50, 10, 450, 210}},
                      HostileCase{"MostClasses", 0, 1000, 0, 100, 0.01, 10000, {50, 10, 450, 210}},
                      HostileCase{"ClassesSetAroundTheRule", 0, 1000, 0, 100, 10, -5, {50, 10, 450, 210}},
                      HostileCase{"WindowSmallerThanItsMargins", 0, 1000, 0, 100, 10, 20, {50, 10, 20, -5}},
                      HostileCase{"HugeWindow", 0, 1000, 0, 100, 10, 20, {50, 10, 1 << 21, 1 << 21}}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace orvek::testing
