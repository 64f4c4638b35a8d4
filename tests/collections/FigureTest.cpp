// A figure without its pixels: the order in which the bar view draws observations, the
// histogram classes, showing and hiding collections, and its block of the settings file.

#include <orvek/collections/OrvekCollectionData.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/TextFormat.h>
#include "RecordingWindow.h"
#include "collections/OrvekCollectionFigure.h"
#include "collections/SettingsReader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvek::testing {
namespace {

using Points = std::vector<std::pair<double, double>>;
using Texts = std::vector<std::string>;

// Feeds the points to Collect in list order, so the last point of a list becomes the collection's
// newest observation. The ValueAdded cases of DrawOrder rely on this, because their walk starts at
// the newest one.
void CollectAll(OrvekCollectionData& collection, const Points& points) {
    for (const auto& [x, y] : points)
        collection.Collect(x, y);
}

// One walk over two collections. Both limits are inclusive, and valueAdded is the state of the
// figure's FValueAdded flag when the walk starts. An empty expected list means that the first call
// of NextObservation already answers null.
struct DrawOrderCase {
    std::string name;
    Points a;
    Points b;
    double minX;
    double maxX;
    bool valueAdded;
    Texts expected; // "<collection> <X> <Y>" in drawing order
};

class DrawOrder : public ::testing::TestWithParam<DrawOrderCase> {};

// Runs the figure's iterator to its end. RestartDraw asks for a new walk; NextObservation then
// answers the collection whose turn it is and points o at the observation to draw. The two
// collections come merged into one sequence by rising X, not one after the other.
TEST_P(DrawOrder, WalksTheCollectionsByXThenLargerYFirst) {
    const DrawOrderCase& c = GetParam();
    Kernel kernel;
    // Declared before the figure, so the figure is destroyed first, while the collections it shows
    // still exist.
    OrvekCollectionData a;
    OrvekCollectionData b;
    // Collected while hidden, so that no observation moves the axis.
    CollectAll(a, c.a);
    CollectAll(b, c.b);
    OrvekCollectionFigure figure("F", RecordingWindows());
    figure.AddCollection(a, "A");
    figure.AddCollection(b, "B");
    // Set after both AddCollection calls, so the limits of the case are the ones in force when the
    // walk begins.
    figure.MinX = c.minX;
    figure.MaxX = c.maxX;
    figure.FValueAdded = c.valueAdded;

    Texts drawn;
    figure.RestartDraw = true;
    const TObservation* o = nullptr;
    while (OrvekCollectionData* r = figure.NextObservation(o)) {
        ASSERT_NE(o, nullptr);
        drawn.push_back(std::string(r == &a ? "A " : "B ") + FormatFixed(o->X, 1) + " " +
                        FormatFixed(o->Y, 1));
        // An iterator that kept answering would otherwise hang the test. The two lists together
        // are the most it can draw, as an observation comes at most once in a walk.
        ASSERT_LE(drawn.size(), c.a.size() + c.b.size()) << "the iterator does not end";
    }
    // The end of a walk leaves nothing behind, even if nothing was drawn: o is null, the draw list
    // is empty and FValueAdded is used up. A flag still set would make the next walk leave out
    // older observations of the first collection too.
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(drawn, c.expected);
    EXPECT_FALSE(figure.FValueAdded);
    EXPECT_TRUE(figure.DrawList.empty());
}

// With valueAdded, A starts at its newest point (2, 2) and its (1, 1) is left out, while B is
// walked in full from MinX: 0.5, 1.5, then A's 2.0. If A is empty, B takes the role of the first
// collection and starts at its own newest point. If the newest point lies beyond MaxX, as 9 does
// with a limit of 5, the walk does not fall back to the older (1, 1). In FromMinXUpToMaxX the
// points exactly on 2 and 3 are drawn.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawOrder,
    ::testing::Values(
        DrawOrderCase{"EqualXLargerYFirst",
                      {{1, 5}, {3, 1}},
                      {{1, 7}, {2, 2}},
                      0,
                      1000,
                      false,
                      {"B 1.0 7.0", "A 1.0 5.0", "B 2.0 2.0", "A 3.0 1.0"}},
        DrawOrderCase{"FromMinXUpToMaxX",
                      {{1, 1}, {2, 2}, {3, 3}, {4, 4}},
                      {{2.5, 1}, {5, 1}},
                      2,
                      3,
                      false,
                      {"A 2.0 2.0", "B 2.5 1.0", "A 3.0 3.0"}},
        DrawOrderCase{"NothingFromMinXOn", {{1, 1}}, {{2, 2}}, 3, 1000, false, {}},
        DrawOrderCase{"EverythingBeyondMaxX", {{5, 1}}, {{6, 2}}, 0, 4, false, {}},
        DrawOrderCase{"ValueAddedStartsOnlyTheFirstAtItsNewest",
                      {{1, 1}, {2, 2}},
                      {{0.5, 9}, {1.5, 3}},
                      0,
                      1000,
                      true,
                      {"B 0.5 9.0", "B 1.5 3.0", "A 2.0 2.0"}},
        DrawOrderCase{"ValueAddedSkipsAnEmptyCollection", {}, {{1, 1}, {2, 2}}, 0, 1000, true, {"B 2.0 2.0"}},
        DrawOrderCase{"ValueAddedNewestBeyondMaxXIsNotDrawn", {{1, 1}, {9, 2}}, {}, 0, 5, true, {}}),
    [](const auto& info) { return info.param.name; });

// For classes of 0 or more the layout has classes + 2 entries: entry 0 for values below the axis,
// one entry per class, and a last one open upwards. From entry 1 on, the lower bound of entry i is
// minY + (i - 1) * classWidth; entry 0 carries -1.7E307 instead.
struct HistogramCase {
    std::string name;
    std::int32_t classes;
    double minY;
    double classWidth;
    std::vector<double> ys;
    std::vector<double> bounds;
    std::vector<std::int32_t> counts;
};

class Histogram : public ::testing::TestWithParam<HistogramCase> {};

// With a positive width, y counts in entry trunc((y - MinY) / ClassWidth) + 1, held between 0 and
// the last entry. No observation is dropped, so the counts add up to the number of values.
TEST_P(Histogram, LaysOutTheClassesAndCountsEveryObservation) {
    const HistogramCase& c = GetParam();
    Kernel kernel;
    OrvekCollectionData data;
    // X is the same for all the values, since the class depends on Y alone.
    for (double y : c.ys)
        data.Collect(0, y);
    OrvekCollectionFigure figure("F", RecordingWindows());
    figure.Classes = c.classes;
    figure.MinY = c.minY;
    figure.ClassWidth = c.classWidth;
    figure.AddCollection(data, "Q");
    EXPECT_TRUE(data.ClassCounts.empty()) << "no histogram is built outside the histogram view";
    // The axis fields have to be set before this call, because the bounds and the counts are both
    // computed from them here.
    figure.MakeHistograms();

    std::vector<double> bounds;
    std::vector<std::int32_t> counts;
    for (const THistogramClass& k : data.ClassCounts) {
        bounds.push_back(k.LowerBound);
        counts.push_back(k.Count);
    }
    EXPECT_EQ(bounds, c.bounds);
    EXPECT_EQ(counts, c.counts);
}

// In Classes, 14.9 gives trunc(0.98) + 1 = 1, 15 gives 2 and 24.9 gives trunc(2.98) + 1 = 3. 25
// opens the last entry, 4, and 1000 would give 199 but is held at 4. NoClasses keeps the two outer
// entries alone, so 100 lands in entry 1. With a width of 0 there is nothing to divide by, and all
// values count in entry 1, even -50. A negative number of classes still gives two entries, with
// everything in entry 0 and a second bound of 0, not MinY.
INSTANTIATE_TEST_SUITE_P(
    Cases, Histogram,
    ::testing::Values(
        // 9 lies less than one width below MinY: trunc(-0.2) + 1 = 1. 4 lies further: entry 0.
        HistogramCase{"Classes",
                      3,
                      10,
                      5,
                      {9, 4, 10, 14.9, 15, 24.9, 25, 1000},
                      {-1.7E307, 10, 15, 20, 25},
                      {1, 3, 1, 1, 2}},
        HistogramCase{"NoClasses", 0, 10, 5, {9, 4, 100}, {-1.7E307, 10}, {1, 2}},
        HistogramCase{"ZeroWidth", 3, 10, 0, {-50, 10, 900}, {-1.7E307, 10, 10, 10, 10}, {0, 3, 0, 0, 0}},
        HistogramCase{"NegativeClasses", -2, 10, 5, {0, 10, 30}, {-1.7E307, 0}, {3, 0}}),
    [](const auto& info) { return info.param.name; });

// Members are destroyed in reverse order: the collections go first, possibly while still shown,
// then the two figures, and the kernel last.
class InFigure : public ::testing::Test {
protected:
    Kernel kernel;
    OrvekCollectionFigure figure{"Figure 1", RecordingWindows()};
    OrvekCollectionFigure other{"Figure 2", RecordingWindows()};
    OrvekCollectionData a;
    OrvekCollectionData b;
};

// The panel texts follow from the y values 3 and 4: the mean is 3.5 and the sample deviation
// sqrt(0.5) = 0.707, shown as 0.7. The 95% panel reads 0.0 because the quantile is not estimated
// before the 100th observation. Both observations are made while the collection is hidden, so the
// single draw and repaint come from AddCollection.
TEST_F(InFigure, AddCollectionGivesAStatusLineAndDrawsTheFigure) {
    a.Collect(1, 3);
    a.Collect(2, 4);
    figure.AddCollection(a, "Passing time");
    RecordingWindow& window = WindowOf(figure);
    EXPECT_EQ(window.caption, "Figure 1");
    EXPECT_EQ(window.shownInFront, 1);
    EXPECT_EQ(a.Figure(), &figure);
    ASSERT_NE(window.LineOf(a), nullptr);
    EXPECT_EQ(a.StatusBar(), window.LineOf(a));
    EXPECT_EQ(window.LineOf(a)->panels, (std::map<int, std::string>{{1, "Passing time"},
                                                                    {2, "Values 2"},
                                                                    {3, "Avg: 3.5"},
                                                                    {4, "Std: 0.7"},
                                                                    {5, "95%: 0.0"},
                                                                    {6, "Max: 4.0"}}));
    EXPECT_EQ(window.drawFigureCount, 1);
    EXPECT_EQ(window.repaintCount, 1);
}

// A collection is shown by one figure at a time. Adding it to the second figure must also remove
// its status line from the first window and point StatusBar at the new line, or later observations
// would update the wrong one.
TEST_F(InFigure, AddingACollectionShownElsewhereTakesItOutThere) {
    figure.AddCollection(a, "A");
    figure.AddCollection(b, "B");
    other.AddCollection(a, "A");
    EXPECT_EQ(a.Figure(), &other);
    EXPECT_EQ(figure.Collections(), (std::vector<OrvekCollectionData*>{&b}));
    EXPECT_EQ(WindowOf(figure).LineOf(a), nullptr);
    EXPECT_EQ(WindowOf(figure).statusLines.size(), 1u);
    EXPECT_EQ(other.Collections(), (std::vector<OrvekCollectionData*>{&a}));
    EXPECT_EQ(a.StatusBar(), WindowOf(other).LineOf(a));
}

// A second entry would have the collection drawn twice and leave two status lines for it.
TEST_F(InFigure, AddingACollectionTwiceKeepsOneEntry) {
    figure.AddCollection(a, "A");
    figure.AddCollection(a, "A");
    EXPECT_EQ(figure.Collections(), (std::vector<OrvekCollectionData*>{&a}));
    EXPECT_EQ(WindowOf(figure).statusLines.size(), 1u);
}

// Removing a collection lays out the remaining ones again with the current axis fields, but in the
// histogram view only.
TEST_F(InFigure, RemovingACollectionInTheHistogramViewLaysTheOthersOutAnew) {
    figure.SetViewType(FigureKind::Histogram);
    a.Collect(0, 15);
    figure.AddCollection(a, "A");
    figure.AddCollection(b, "B");
    // The view was set before the collection was added, so AddCollection built the classes itself.
    // 22 entries are the 20 classes a figure starts with plus the two outer ones.
    ASSERT_EQ(a.ClassCounts.size(), 22u);
    figure.Classes = 2; // as the axis panel stores it before the histogram is laid out again
    figure.RemoveCollection(b);
    EXPECT_EQ(b.Figure(), nullptr);
    EXPECT_EQ(b.StatusBar(), nullptr);
    EXPECT_EQ(WindowOf(figure).LineOf(b), nullptr);
    // 2 classes + 2 outer entries. The value 15 lies at least one and less than two class widths
    // above MinY, which puts it in entry trunc(1.x) + 1 = 2.
    ASSERT_EQ(a.ClassCounts.size(), 4u);
    EXPECT_EQ(a.ClassCounts[2].Count, 1);

    // Neither leaving the histogram view nor removing the collection itself touches its classes: 4
    // entries stay, where a new layout would give 5 + 2 = 7.
    figure.SetViewType(FigureKind::Bar);
    figure.Classes = 5;
    figure.RemoveCollection(a);
    EXPECT_EQ(a.ClassCounts.size(), 4u) << "other views leave the classes as they are";
}

// The status lines belong to the window of the figure, so a collection that kept its pointers
// would be left with dangling ones. Destroying the figure has to set both to null.
TEST_F(InFigure, DestroyingTheFigureHidesItsCollections) {
    auto doomed = std::make_unique<OrvekCollectionFigure>("Doomed", RecordingWindows());
    doomed->AddCollection(a, "A");
    doomed.reset();
    EXPECT_EQ(a.Figure(), nullptr);
    EXPECT_EQ(a.StatusBar(), nullptr);
    a.Collect(1, 1); // draws nowhere
    EXPECT_EQ(a.Count(), 1);
}

// The whole text has to match apart from case: a leading blank or an extra letter already makes it
// unknown. Unknown and empty texts answer None and are not an error.
TEST(ViewTypeNames, ReadWithoutRegardToCase) {
    const std::vector<std::pair<std::string, FigureKind>> cases{{"Bar", FigureKind::Bar},
                                                               {"bar", FigureKind::Bar},
                                                               {"GRAPH", FigureKind::Graph},
                                                               {"gRaPh", FigureKind::Graph},
                                                               {"histogram", FigureKind::Histogram},
                                                               {"None", FigureKind::None},
                                                               {"Pie", FigureKind::None},
                                                               {"", FigureKind::None},
                                                               {" Bar", FigureKind::None},
                                                               {"Bars", FigureKind::None}};
    for (const auto& [text, type] : cases)
        EXPECT_EQ(OrvekCollectionFigure::StringToViewType(text), type) << '"' << text << '"';
    EXPECT_EQ(OrvekCollectionFigure::ViewTypeToString(FigureKind::Bar), "Bar");
    EXPECT_EQ(OrvekCollectionFigure::ViewTypeToString(FigureKind::Graph), "Graph");
    EXPECT_EQ(OrvekCollectionFigure::ViewTypeToString(FigureKind::Histogram), "Histogram");
    EXPECT_EQ(OrvekCollectionFigure::ViewTypeToString(FigureKind::None), "None");
    // A value outside the enumeration also gets a name that StringToViewType can read back.
    EXPECT_EQ(OrvekCollectionFigure::ViewTypeToString(static_cast<FigureKind>(7)), "None");
}

// The parameter is the decimal separator, so the same round trip runs once with a point and once
// with a comma.
class SettingsBlock : public ::testing::TestWithParam<char> {};

// Writes a figure's block, reads it into a second figure and writes that one again. The values are
// picked so that rounding, a sign, a very large number and the separator each show up in the text.
TEST_P(SettingsBlock, ReadsBackWhatItWrote) {
    Kernel kernel;
    SetDecimalSeparator(GetParam());
    const std::string point(1, GetParam());
    OrvekCollectionFigure figure("  Lock figure", RecordingWindows());
    // The order is top, left, height, width. The negative left edge must keep its sign on the way
    // through the file.
    WindowOf(figure).SetGeometry({12, -40, 300, 500});
    figure.SetViewType(FigureKind::Histogram);
    figure.MinX = -5.25;
    figure.MinY = 2.04;
    figure.MaxX = 2E20;
    figure.MaxY = 99.95;
    figure.Range = 0;
    figure.Classes = 7;
    figure.ClassWidth = 0.5;
    figure.HistogramView = Both;

    std::vector<std::string> lines;
    figure.SaveToSettingsFile(lines);
    // Axis values are written with one decimal, halves away from zero: -5.25 becomes -5.3, 2.04
    // becomes 2.0 and 99.95 carries over to 100.0. The very large 2E20 is written with an exponent
    // and has no separator. HistogramView is stored as a number, Type as its name.
    EXPECT_EQ(lines,
              (Texts{"Title=  Lock figure", "Top=12", "Left=-40", "Height=300", "Width=500", "Type=Histogram",
                     "MinX=-5" + point + "3", "MinY=2" + point + "0", "MaxX=2E20", "MaxY=100" + point + "0",
                     "Range=0" + point + "0", "Classes=7", "ClassWidth=0" + point + "5", "HistogramView=2"}));

    std::string content;
    // Starts at 1 because ReadFromSettingsFile expects the reader to stand behind the title line;
    // the title reaches the second figure through its constructor. The lines are joined with the
    // CR LF ends of a Windows text file.
    for (std::size_t i = 1; i < lines.size(); ++i)
        content += lines[i] + "\r\n";
    SettingsReader reader(content);
    OrvekCollectionFigure read("  Lock figure", RecordingWindows());
    read.ReadFromSettingsFile(reader);
    // The block must be consumed to its last line, or whatever follows it in a settings file would
    // be read from the wrong place.
    EXPECT_TRUE(reader.AtEnd());
    const WindowGeometry place = WindowOf(read).geometry;
    EXPECT_EQ((std::vector<int>{place.Top, place.Left, place.Height, place.Width}),
              (std::vector<int>{12, -40, 300, 500}));
    EXPECT_EQ(read.ViewType, FigureKind::Histogram);
    // The figure gets the rounded number from the text, not the -5.25 that was set.
    EXPECT_DOUBLE_EQ(read.MinX, -5.3);
    EXPECT_DOUBLE_EQ(read.MinY, 2.0);
    EXPECT_DOUBLE_EQ(read.MaxX, 2E20);
    EXPECT_DOUBLE_EQ(read.MaxY, 100);
    EXPECT_DOUBLE_EQ(read.Range, 0);
    EXPECT_EQ(read.Classes, 7);
    EXPECT_DOUBLE_EQ(read.ClassWidth, 0.5);
    EXPECT_EQ(read.HistogramView, Both);
    // Precision is lost on the first save only: a value already rounded to one decimal is written
    // the same way again, so repeated saving and loading does not drift.
    std::vector<std::string> again;
    read.SaveToSettingsFile(again);
    EXPECT_EQ(again, lines);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so the separators
// are spelled out.
INSTANTIATE_TEST_SUITE_P(Separators, SettingsBlock, ::testing::Values('.', ','),
                         [](const auto& info) { return info.param == '.' ? "Point" : "Comma"; });

} // namespace
} // namespace orvek::testing
