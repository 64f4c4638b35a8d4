// What a collection shows in the figure and the status line that show it: the statistics
// texts, the drawing that each new observation causes, colours, and leaving the figure.

#include <orvek/collections/OrvekCollectionData.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/OrvekProcessElement.h>
#include <orvek/kernel/TextFormat.h>
#include "FakeFigure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orvek::testing {
namespace {

using Texts = std::vector<std::string>;

// Members are destroyed in reverse order of declaration, so data goes first, while the figure and
// status line it is attached to still exist. The log comes before both fakes because each is
// constructed with it. Keep this order when adding members.
class Shown : public ::testing::Test {
protected:
    Kernel kernel;
    CallLog log;
    FakeFigure figure{log};
    FakeStatusLine statusLine{log};
    std::unique_ptr<OrvekCollectionData> data = std::make_unique<OrvekCollectionData>();

    void SetUp() override { data->AttachFigure(figure, statusLine); }
};

struct TextsCase {
    std::string name;
    std::vector<double> values;
    char separator;
    Texts expected;
};

class RefreshData : public Shown, public ::testing::WithParamInterface<TextsCase> {};

TEST_P(RefreshData, WritesTheStatisticsIntoPanelsTwoToSix) {
    // The separator is set before the first Collect, because collecting into a shown collection
    // already writes the texts. Each case sets its own, so the Comma case doesn't decide what the
    // next one sees.
    SetDecimalSeparator(GetParam().separator);
    for (double y : GetParam().values)
        data->Collect(1, y);
    // The Empty case collects nothing, so without this explicit call no statistics would have been
    // written.
    data->RefreshData();
    EXPECT_EQ(statusLine.Statistics(), GetParam().expected);
    EXPECT_EQ(statusLine.panels.count(0) + statusLine.panels.count(1), 0u); // the figure's panels
}

// The values are 0 to 98 and then 100, leaving out 99, so that the 95% value, the maximum and the
// count all differ. The sum is 4851 + 100 = 4951, which gives the mean 49.51.
std::vector<double> FirstHundred() {
    std::vector<double> values;
    for (int i = 0; i < 99; ++i)
        values.push_back(i);
    values.push_back(100);
    return values;
}

// Std divides by n - 1: for 3 and 4 that is sqrt(0.5 / 1) = 0.707, shown as 0.7, where dividing by
// n would show 0.5. In Hundred it gives 29.03, against 28.88 with n. EqualTenths guards against
// rounding: 0.1 has no exact binary form, so a variance taken from sums may miss zero slightly,
// even below it, yet the text must read 0.0. With no values, Max shows its very low starting
// value.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshData,
    ::testing::Values(
        TextsCase{"Empty", {}, '.', {"Values 0", "Avg: 0.0", "Std: 0.0", "95%: 0.0", "Max: -1.7E307"}},
        TextsCase{"Two", {3, 4}, '.', {"Values 2", "Avg: 3.5", "Std: 0.7", "95%: 0.0", "Max: 4.0"}},
        TextsCase{"Comma", {3, 4}, ',', {"Values 2", "Avg: 3,5", "Std: 0,7", "95%: 0,0", "Max: 4,0"}},
        TextsCase{"EqualTenths",
                  {0.1, 0.1, 0.1},
                  '.',
                  {"Values 3", "Avg: 0.1", "Std: 0.0", "95%: 0.0", "Max: 0.1"}},
        TextsCase{"Hundred",
                  FirstHundred(),
                  '.',
                  {"Values 100", "Avg: 49.5", "Std: 29.0", "95%: 95.0", "Max: 100.0"}}),
    [](const auto& info) { return info.param.name; });

TEST(RefreshDataHidden, WritesNothingOnceTheFigureIsLeft) {
    CallLog log;
    FakeFigure figure(log);
    FakeStatusLine statusLine(log);
    OrvekCollectionData data;
    data.AttachFigure(figure, statusLine);
    data.DetachFigure();
    data.Collect(1, 2);
    data.RefreshData();
    data.SetColor(0xFF0000);
    // The log is never cleared here, so this also requires that attaching and detaching make no
    // logged call themselves. The colour is still stored, only not drawn.
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(data.Color(), 0xFF0000);
    EXPECT_EQ(data.Figure(), nullptr);
    EXPECT_EQ(data.StatusBar(), nullptr);
}

struct DrawCase {
    std::string name;
    FigureKind view;
    double x;
    Texts calls; // after RefreshData
    double minX; // the axis afterwards (it starts at 0 ... 1000)
    double maxX;
};

class NewObservation : public Shown, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(NewObservation, RefreshesTheStatisticsThenDrawsAsTheViewAsks) {
    figure.ViewType = GetParam().view;
    data->Collect(GetParam().x, 5);
    // Statistics are refreshed for every view, so the cases list only the calls that follow.
    Texts expected{"RefreshData"};
    expected.insert(expected.end(), GetParam().calls.begin(), GetParam().calls.end());
    EXPECT_EQ(log.calls, expected);
    EXPECT_EQ(statusLine.Statistics()[0], "Values 1");
    EXPECT_EQ(figure.MinX, GetParam().minX);
    EXPECT_EQ(figure.MaxX, GetParam().maxX);
}

INSTANTIATE_TEST_SUITE_P(
    Views, NewObservation,
    ::testing::Values(DrawCase{"BarAddsOne", FigureKind::Bar, 500, {"SetFValueAdded", "Repaint"}, 0, 1000},
                      DrawCase{"GraphAddsOne", FigureKind::Graph, 500, {"SetFValueAdded", "Repaint"}, 0, 1000},
                      DrawCase{"BarAtAxisEnd", FigureKind::Bar, 1000, {"SetFValueAdded", "Repaint"}, 0, 1000},
                      DrawCase{"NoneDrawsNothing", FigureKind::None, 500, {}, 0, 1000},
                      DrawCase{"HistogramRepaints", FigureKind::Histogram, 500, {"Repaint"}, 0, 1000},
                      // beyond the axis: it moves on by half its span, once, and all is drawn anew
                      DrawCase{"BarBeyondAxis", FigureKind::Bar, 1000.5, {"DrawFigure"}, 500, 1500},
                      DrawCase{"GraphFarBeyondAxis", FigureKind::Graph, 1e6, {"DrawFigure"}, 500, 1500},
                      DrawCase{"NoneBeyondAxis", FigureKind::None, 2000, {"DrawFigure"}, 500, 1500},
                      DrawCase{"HistogramKeepsAxis", FigureKind::Histogram, 2000, {"Repaint"}, 0, 1000}),
    [](const auto& info) { return info.param.name; });

struct ClassCase {
    std::string name;
    double y;
    int figureClasses; // the figure's number of classes now
    int laidOut;       // the number of classes the list was laid out for
    double classWidth;
    int entry; // the entry that counts the value
};

class HistogramClass : public Shown, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(HistogramClass, CountsTheNewValueInItsClassInsideTheList) {
    const ClassCase& c = GetParam();
    // The list has two entries more than classes: entry 0 for values below, the last for values
    // above. Laying out 20 classes gives entries 0 to 21.
    data->ClassCounts = HistogramClasses(c.laidOut, 0, 10);
    figure.Classes = c.figureClasses;
    figure.ClassWidth = c.classWidth;
    data->Collect(1, c.y);
    // Checking all entries, not just the expected one, catches a value counted twice or in a
    // neighbouring class.
    for (int i = 0; i < static_cast<int>(data->ClassCounts.size()); ++i)
        EXPECT_EQ(data->ClassCounts[static_cast<std::size_t>(i)].Count, i == c.entry ? 1 : 0)
            << "entry " << i;
}

// The entry is trunc(y / width) + 1, kept within the list: 199.9 gives 19 + 1 = 20, 200 gives 21,
// and -10 gives -1 + 1 = 0. The 1e300 cases need the limit applied before converting to int, as a
// double outside the int range has no defined conversion. In MoreClassesThanList, 350 gives 36,
// valid for 40 classes but past the list's last entry, 21.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistogramClass,
    ::testing::Values(ClassCase{"First", 5, 20, 20, 10, 1}, ClassCase{"LowerEdge", 10, 20, 20, 10, 2},
                      ClassCase{"Last", 199.9, 20, 20, 10, 20}, ClassCase{"Above", 200, 20, 20, 10, 21},
                      ClassCase{"FarAbove", 1e300, 20, 20, 10, 21},
                      // trunc cuts toward zero: less than a class below counts in class 1
                      ClassCase{"JustBelow", -5, 20, 20, 10, 1}, ClassCase{"Below", -10, 20, 20, 10, 0},
                      ClassCase{"FarBelow", -1e300, 20, 20, 10, 0}, ClassCase{"ZeroWidth", 1e6, 20, 20, 0, 1},
                      // laid out for fewer classes than the figure has now
                      ClassCase{"MoreClassesThanList", 350, 40, 20, 10, 21},
                      ClassCase{"NegativeClasses", 35, -3, -3, 10, 0}),
    [](const auto& info) { return info.param.name; });

// An empty list has no entry to count in, so Collect must skip the class count yet still record
// the observation.
TEST_F(Shown, WithoutClassListCountsNoClass) {
    figure.ViewType = FigureKind::Histogram;
    data->Collect(1, 5);
    EXPECT_TRUE(data->ClassCounts.empty());
    EXPECT_EQ(data->Count(), 1);
}

TEST_F(Shown, SetColorRepaintsTheStatusLineThenTheStatisticsThenTheFigure) {
    data->SetColor(0x00FF00);
    EXPECT_EQ(data->Color(), 0x00FF00);
    EXPECT_EQ(log.calls, (Texts{"StatusRepaint", "RefreshData", "Repaint"}));
}

TEST_F(Shown, ClearValuesShowsTheEmptyStatisticsAndRedraws) {
    data->ClassCounts = HistogramClasses(20, 0, 10);
    for (int i = 0; i < 5; ++i)
        data->Collect(i, 15);
    // 15 / 10 truncates to 1, plus 1 is entry 2. Asserting the 5 first makes the later 0 proof of
    // clearing.
    ASSERT_EQ(data->ClassCounts[2].Count, 5);
    // Collecting has logged its own drawing calls; dropping them leaves only those of ClearValues.
    log.calls.clear();
    data->ClearValues();
    EXPECT_EQ(data->ClassCounts[2].Count, 0);
    EXPECT_EQ(data->ClassCounts.size(), 22u); // the figure's layout stays
    EXPECT_EQ(statusLine.Statistics(),
              (Texts{"Values 0", "Avg: 0.0", "Std: 0.0", "95%: 0.0", "Max: -1.7E307"}));
    EXPECT_EQ(log.calls, (Texts{"RefreshData", "DrawFigure"}));
}

TEST_F(Shown, DestroyingTheCollectionLeavesItsFigureFirst) {
    // Taken before the reset and afterwards only compared, never dereferenced.
    OrvekCollectionData* address = data.get();
    data.reset();
    EXPECT_EQ(log.calls, Texts{"RemoveCollection"});
    EXPECT_EQ(figure.removed, std::vector<OrvekCollectionData*>{address});
}

// A process that collects into a shown collection: the figure is drawn, but never on the
// process's own stack.
class Collector : public OrvekProcessElement {
public:
    Collector(OrvekCollectionData& data, bool& ranOnProcessStack)
        : OrvekProcessElement("Collector", 0), data_(data), ranOnProcessStack_(ranOnProcessStack) {}
    void Process() override {
        // Recorded so the test can tell that the drawing calls really started from a process
        // stack; otherwise its check of the log would prove nothing.
        ranOnProcessStack_ = OnProcessStack();
        data_.Collect(2000, 7); // beyond the axis: the whole figure is drawn
        data_.SetColor(0);
        data_.RefreshData();
        data_.ClearValues();
    }

private:
    OrvekCollectionData& data_;
    bool& ranOnProcessStack_;
};

TEST_F(Shown, DrawingFromAProcessRunsOnTheMainStack) {
    figure.ViewType = FigureKind::Graph;
    bool ranOnProcessStack = false;
    {
        // The collector holds references to data and the flag, and must itself live until the
        // simulation has run.
        Collector collector(*data, ranOnProcessStack);
        collector.ScheduleProcess(0);
        RunSimulation();
    }
    ASSERT_TRUE(ranOnProcessStack);
    // In order: Collect gives the first two calls, SetColor the next three, RefreshData one, and
    // ClearValues the last two.
    EXPECT_EQ(log.calls, (Texts{"RefreshData", "DrawFigure", "StatusRepaint", "RefreshData", "Repaint",
                                "RefreshData", "RefreshData", "DrawFigure"}));
    EXPECT_FALSE(log.anyOnProcessStack);
    // x = 2000 moved the axis once, and ClearValues didn't move it back.
    EXPECT_EQ(figure.MaxX, 1500);
}

} // namespace
} // namespace orvek::testing
