// A collection that keeps only what figures draw holds a bounded number of observations
// however many come, hidden or shown while its figure's axis moves on, with statistics
// exact; and its histograms, counted anew once the observations are reduced, count every
// observation in its class.

#include <orvek/collections/OrvekCollectionData.h>
#include "RecordingWindow.h"
#include "collections/OrvekCollectionFigure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvek::testing {
namespace {

// More observations than the store's budget, however they lie.
constexpr int Many = 300'000;
double ValueAt(int i) {
    return 50 + 40 * std::sin(i * 0.001) + (i % 13);
}

struct BoundCase {
    std::string name;
    FigureKind view; // None: the collection stays hidden
    double step;    // of X between two observations: many per pixel, or several pixels apart
};

class KeptForFigures : public ::testing::TestWithParam<BoundCase> {};

TEST_P(KeptForFigures, StayBoundedWithExactStatistics) {
    OrvekCollectionFigure figure("F", RecordingWindows());
    figure.SetViewType(GetParam().view);
    OrvekCollectionData data, every;
    data.KeepWhatFiguresDraw();
    if (GetParam().view != FigureKind::None) figure.AddCollection(data, "Data");
    double sum = 0, largest = 0;
    for (int i = 0; i < Many; ++i) {
        largest = std::max(largest, ValueAt(i));
        data.Collect(i * GetParam().step, ValueAt(i));
        if (i < 1000) every.Collect(i * GetParam().step, ValueAt(i));
        sum += ValueAt(i);
    }
    if (GetParam().view == FigureKind::Graph || GetParam().view == FigureKind::Bar) {
        EXPECT_GT(figure.MinX, (Many - 1) * GetParam().step - 1000) << "the axis moved on";
    }
    EXPECT_TRUE(data.ObservationsReduced());
    EXPECT_LE(data.Observations().size(), 2 * DrawnObservations::Budget);
    EXPECT_EQ(data.Observations().back().X, (Many - 1) * GetParam().step) << "the newest is always kept";
    EXPECT_EQ(data.Count(), Many);
    EXPECT_DOUBLE_EQ(data.Mean(), sum / Many);
    EXPECT_EQ(data.LargestY(), largest);
    EXPECT_EQ(data.QuantileWidth(), every.QuantileWidth());
    figure.RemoveCollection(data);
}

INSTANTIATE_TEST_SUITE_P(Views, KeptForFigures,
                         ::testing::Values(BoundCase{"Hidden", FigureKind::None, 0.01},
                                           BoundCase{"Graph", FigureKind::Graph, 0.01},
                                           BoundCase{"Bars", FigureKind::Bar, 0.01},
                                           BoundCase{"Histogram", FigureKind::Histogram, 0.01},
                                           // As in the ship lock: an observation every 30 time
                                           // units, a dozen pixels apart on the default axis.
                                           BoundCase{"SparseHidden", FigureKind::None, 30},
                                           BoundCase{"SparseGraph", FigureKind::Graph, 30},
                                           BoundCase{"SparseBars", FigureKind::Bar, 30}),
                         [](const auto& info) { return info.param.name; });

TEST(KeptForFigures, KeepEveryObservationUpToTheLimit) {
    OrvekCollectionData data;
    data.KeepWhatFiguresDraw(1000, 4000);
    for (int i = 0; i < 1000; ++i)
        data.Collect(i, ValueAt(i));
    EXPECT_FALSE(data.ObservationsReduced());
    ASSERT_EQ(data.Observations().size(), 1000u);
    EXPECT_EQ(data.Observations()[500].Y, ValueAt(500));
}

// Histogram classes laid out after the reduction (a figure switched to the histogram view
// late in a run) count what classes counted from every observation count.
TEST(KeptForFigures, HistogramsLaidOutLaterCountEveryObservation) {
    OrvekCollectionData reduced, every;
    reduced.KeepWhatFiguresDraw(1000, 4000);
    for (int i = 0; i < 50000; ++i) {
        // Half-way between whole numbers: never near a class edge.
        const double y = std::floor(ValueAt(i) * 3) + 0.5 - 40;
        reduced.Collect(i, y);
        every.Collect(i, y);
    }
    ASSERT_TRUE(reduced.ObservationsReduced());
    OrvekCollectionFigure a("A", RecordingWindows()), b("B", RecordingWindows());
    for (OrvekCollectionFigure* f : {&a, &b}) {
        f->SetViewType(FigureKind::Histogram);
        f->MinY = -30;
        f->Classes = 40;
        f->ClassWidth = 7;
    }
    a.AddCollection(reduced, "Reduced");
    b.AddCollection(every, "Every");
    ASSERT_EQ(reduced.ClassCounts.size(), every.ClassCounts.size());
    for (std::size_t k = 0; k < every.ClassCounts.size(); ++k)
        EXPECT_EQ(reduced.ClassCounts[k].Count, every.ClassCounts[k].Count) << "class " << k;
    a.RemoveCollection(reduced);
    b.RemoveCollection(every);
}

} // namespace
} // namespace orvek::testing
