#pragma once
// The observations a figure draws a collection from, kept in bounded memory for a long run.
//
// While few, every observation is kept. Beyond that, consecutive observations that fall on
// the same half pixel column of the figure are reduced to the few that draw the same pixels:
// for the line graph the column's first and last point and its extremes, ordered so that the
// vertical strokes cover the same rows; for the bar view the bars that no later, taller bar
// of the same column hides. What the figure shows is then unchanged, observation for
// observation. Half columns, not whole ones, so that the axis moving on by half its span
// (an odd number of pixels too) keeps each reduced group within one column.
//
// Observations the axis does not show (before MinX, beyond MaxX) are coarser: the first, the
// lowest, the highest and the last of wider and wider stretches of X, so that a run of any
// length stays within the budget. Drawn again after the user moves the axis back, they show
// the shape of the run, not every stroke of it. So does everything after a change of the Y
// axis or the plot's size, which the reduction was made for.

#include <orvek/collections/CollectionTypes.h>
#include <orvek/collections/FigureMapping.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvek {

class DrawnObservations {
public:
    // Every observation is kept up to this many.
    static constexpr std::size_t KeptInFull = 1 << 16;
    // The store holds about this many observations at most, however long the run (unless the
    // part the axis shows alone holds more: a plot of many thousand pixels).
    static constexpr std::size_t Budget = 1 << 17;

    // From now on reduces beyond `keptInFull` observations and coarsens beyond about
    // `budget` (before, or without it: keeps every observation). Tests take small ones.
    void Bound(std::size_t keptInFull = KeptInFull, std::size_t budget = Budget) {
        bounded_ = true;
        keptInFull_ = keptInFull;
        budget_ = limit_ = budget;
    }
    bool Bounded() const { return bounded_; }
    // The next observation beyond this many starts the reduction.
    std::size_t KeptInFullCount() const { return keptInFull_; }
    // Observations have been reduced: they no longer are every one collected.
    bool Reduced() const { return reduced_; }

    // Records `observation`, drawn through `mapping`.
    void Add(const TObservation& observation, const FigureMapping& mapping);
    // The figure's mapping changed: reduces anew for it what is kept.
    void Remap(const FigureMapping& mapping);
    void Clear();

    const std::vector<TObservation>& Points() const { return points_; }
    const FigureMapping& Mapping() const { return mapping_; }

private:
    // Which group of points an observation belongs to under the current mapping.
    struct Cell {
        std::int8_t region = 0; // -1 before the axis, 0 on it, 1 beyond it
        std::int64_t index = 0;
        bool operator==(const Cell&) const = default;
    };
    Cell CellOf(double x) const;
    void Append(const TObservation& observation);
    void ReduceLastCell(); // the points from cellStart_ on, the newest among them
    void ReduceGraphColumn();
    void ReduceBars();
    void ReduceCoarsely();
    void Coarsen();
    void Rebuild(std::size_t from);
    void ReduceAll();

    std::vector<TObservation> points_;
    FigureMapping mapping_;
    std::int32_t level_ = 0; // the coarse stretches are 2^level_ half columns wide
    std::size_t keptInFull_ = KeptInFull;
    std::size_t budget_ = Budget;
    std::size_t limit_ = Budget; // more than this many points coarsen the stretches
    std::size_t cellStart_ = 0;  // where the newest cell begins in points_
    Cell lastCell_;
    bool bounded_ = false;
    bool reduced_ = false;
    std::vector<std::int32_t> rows_; // scratch of the graph reduction
};

} // namespace orvek
