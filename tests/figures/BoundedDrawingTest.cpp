// A collection that keeps only what its figure draws shows, pixel for pixel, what one that
// keeps every observation shows: over a run long enough that its store reduces and coarsens,
// with the axis moving on by half its span (an even and an odd number of pixels), in the
// graph and the bar view, alone and with a second collection whose bars and lines cross it.

#include "FigureFixture.h"

#include <random>

namespace orvek::testing {
namespace {

// Small limits, so that some thousand observations take the store through every stage.
constexpr std::size_t KeptInFull = 500;
constexpr std::size_t Budget = 3000;

// One figure drawn into an image of its own, showing `count` collections.
class ImageFigure {
public:
    ImageFigure(int plotWidth, FigureKind view, int count, bool bounded)
        : figure_("Figure", [this, plotWidth](OrvekCollectionFigure& f) {
              auto made = std::make_unique<ImageWindow>(plotWidth + 70, 250,
                                                        PlotRect{50, 10, 50 + plotWidth, 210}, f);
              window_ = made.get();
              return made;
          }) {
        figure_.SetViewType(view);
        for (int i = 0; i < count; ++i) {
            collections_.push_back(std::make_unique<OrvekCollectionData>());
            OrvekCollectionData& c = *collections_.back();
            c.SetColor(i == 0 ? RedColor : BlueColor);
            if (bounded) c.KeepWhatFiguresDraw(KeptInFull, Budget);
            figure_.AddCollection(c, "C" + std::to_string(i));
        }
    }
    ~ImageFigure() {
        for (auto& c : collections_)
            figure_.RemoveCollection(*c);
    }

    OrvekCollectionData& Collection(int i) { return *collections_[static_cast<std::size_t>(i)]; }
    OrvekCollectionFigure& Figure() { return figure_; }
    // Everything drawn anew from what the collections keep.
    const QImage& Redrawn() {
        figure_.DrawFigure();
        return window_->image;
    }
    const QImage& Image() const { return window_->image; }

private:
    ImageWindow* window_ = nullptr;
    OrvekCollectionFigure figure_;
    std::vector<std::unique_ptr<OrvekCollectionData>> collections_;
};

// The first pixel where two images differ, or empty.
std::string FirstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(a.pixel(x, y) & 0xFFFFFF) + " against " +
                       std::to_string(b.pixel(x, y) & 0xFFFFFF);
    return {};
}

struct BoundedCase {
    std::string name;
    FigureKind view;
    int plotWidth; // odd: the axis moves on by a half pixel more than a whole number
    int collections;
    int observations; // a figure of two collections draws the second anew for each one
};

class BoundedDrawing : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedDrawing, ShowsWhatEveryObservationShows) {
    const BoundedCase& c = GetParam();
    ImageFigure all(c.plotWidth, c.view, c.collections, false);
    ImageFigure drawn(c.plotWidth, c.view, c.collections, true);
    // Stretches of many observations per pixel column between jumps of the clock, which
    // sometimes stands still; values wandering across the Y axis and beyond it.
    std::mt19937_64 random(27);
    // The clock goes about as far whatever the number of observations.
    const double stride = 12000.0 / c.observations;
    std::exponential_distribution<double> step(100.0 / stride), jump(0.05 / stride);
    std::normal_distribution<double> wander(0.0, 1.0);
    std::vector<double> y(static_cast<std::size_t>(c.collections), 50.0);
    double x = 0;
    for (int i = 0; i < c.observations; ++i) {
        if (random() % 5 != 0) x += random() % 50 == 0 ? jump(random) : step(random);
        const int k = static_cast<int>(random() % static_cast<std::uint64_t>(c.collections));
        double& v = y[static_cast<std::size_t>(k)];
        v = std::clamp(v + wander(random), -20.0, 120.0);
        all.Collection(k).Collect(x, v);
        drawn.Collection(k).Collect(x, v);
        if (i % (c.observations / 10) == 0) {
            SCOPED_TRACE("after " + std::to_string(i) + " observations");
            ASSERT_EQ(FirstDifference(all.Image(), drawn.Image()), "");
            ASSERT_EQ(FirstDifference(all.Redrawn(), drawn.Redrawn()), "");
        }
    }
    ASSERT_GT(all.Figure().MinX, 3000.0) << "the axis must have moved on many times";
    EXPECT_EQ(FirstDifference(all.Image(), drawn.Image()), "");
    EXPECT_EQ(FirstDifference(all.Redrawn(), drawn.Redrawn()), "");
    for (int k = 0; k < c.collections; ++k) {
        EXPECT_TRUE(drawn.Collection(k).ObservationsReduced());
        EXPECT_LE(drawn.Collection(k).Observations().size(), 2 * Budget);
        EXPECT_EQ(drawn.Collection(k).Count(), all.Collection(k).Count());
        EXPECT_EQ(drawn.Collection(k).Mean(), all.Collection(k).Mean());
        EXPECT_EQ(drawn.Collection(k).Quantile(95), all.Collection(k).Quantile(95));
    }
}

INSTANTIATE_TEST_SUITE_P(Views, BoundedDrawing,
                         ::testing::Values(BoundedCase{"Graph", FigureKind::Graph, 400, 1, 12000},
                                           BoundedCase{"GraphOddWidth", FigureKind::Graph, 401, 1, 12000},
                                           BoundedCase{"GraphTwoCollections", FigureKind::Graph, 400, 2, 3000},
                                           BoundedCase{"Bars", FigureKind::Bar, 400, 1, 12000},
                                           BoundedCase{"BarsOddWidth", FigureKind::Bar, 401, 1, 12000},
                                           BoundedCase{"BarsTwoCollections", FigureKind::Bar, 400, 2, 3000}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace orvek::testing
