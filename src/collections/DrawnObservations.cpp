#include <orvek/collections/DrawnObservations.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvek {
namespace {

constexpr double IndexLimit = 0x1p60;
constexpr std::int32_t LevelLimit = 60;

std::int64_t LimitedIndex(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<std::int64_t>(std::floor(std::clamp(value, -IndexLimit, IndexLimit)));
}

// What decides the pixels of a graph's strokes within one column: the extreme rows, and
// whether each is covered. A stroke covers its first row, not its last, so the highest row
// is covered only when the line leaves it downwards, the lowest only when it leaves it
// upwards; every row between them is covered.
struct ColumnStrokes {
    std::int32_t lowest = 0, highest = 0;
    bool lowestCovered = false, highestCovered = false;
    bool operator==(const ColumnStrokes&) const = default;
};

template <typename Rows> ColumnStrokes StrokesOf(const Rows& rows, std::size_t count) {
    ColumnStrokes s{rows[0], rows[0], false, false};
    for (std::size_t i = 1; i < count; ++i) {
        s.lowest = std::min(s.lowest, rows[i]);
        s.highest = std::max(s.highest, rows[i]);
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (rows[i] == s.lowest && rows[i + 1] > rows[i]) s.lowestCovered = true;
        if (rows[i] == s.highest && rows[i + 1] < rows[i]) s.highestCovered = true;
    }
    return s;
}

} // namespace

DrawnObservations::Cell DrawnObservations::CellOf(double x) const {
    const FigureMapping& m = mapping_;
    const double span = m.MaxX - m.MinX;
    const double width = static_cast<double>(m.Area.Right) - m.Area.Left;
    const double halves = span != 0 && std::isfinite(span) ? 2 * (x - m.MinX) / span * width : 0;
    if (m.Drawn(x)) {
        // The half column, and the column's parity for the half that a rounding tie splits.
        const std::int32_t column = span != 0 ? m.PixelX(x) : m.Area.Left;
        return {0, LimitedIndex(halves) * 2 + (column & 1)};
    }
    // Stretches of X itself, not of the axis, so that they stay put while the axis moves on.
    const double unit = std::abs(span) / (2 * std::max(width, 1.0)) * std::ldexp(1.0, level_);
    const std::int64_t index = unit > 0 && std::isfinite(unit) ? LimitedIndex(x / unit) : 0;
    return {static_cast<std::int8_t>(x > m.MaxX ? 1 : -1), index};
}

void DrawnObservations::Add(const TObservation& observation, const FigureMapping& mapping) {
    if (!bounded_) {
        points_.push_back(observation);
        return;
    }
    if (!(mapping == mapping_)) Remap(mapping);
    Append(observation);
    if (!reduced_ && points_.size() > keptInFull_) {
        reduced_ = true;
        ReduceAll();
    }
    if (reduced_ && points_.size() > limit_) Coarsen();
}

void DrawnObservations::Coarsen() {
    // Wider stretches until the store is down to half its budget: a stretch holds at most
    // four points, so sparse observations (one every few pixels) need several steps at once.
    const auto onAxis = static_cast<std::size_t>(std::count_if(
        points_.begin(), points_.end(), [this](const TObservation& o) { return mapping_.Drawn(o.X); }));
    while (level_ < LevelLimit && points_.size() > budget_ / 2 && points_.size() > onAxis) {
        ++level_;
        ReduceAll();
    }
    // What the axis shows may alone be more than the budget: then it is the measure.
    limit_ = std::max(budget_, points_.size() * 2);
}

void DrawnObservations::Append(const TObservation& observation) {
    const Cell cell = CellOf(observation.X);
    if (points_.empty() || !(cell == lastCell_)) {
        cellStart_ = points_.size();
        lastCell_ = cell;
    }
    points_.push_back(observation);
    if (reduced_) ReduceLastCell();
}

void DrawnObservations::ReduceLastCell() {
    if (lastCell_.region != 0)
        ReduceCoarsely();
    else if (mapping_.View == FigureKind::Bar)
        ReduceBars();
    else
        ReduceGraphColumn();
}

void DrawnObservations::ReduceGraphColumn() {
    const std::size_t count = points_.size() - cellStart_;
    if (count < 3) return;
    const TObservation* cell = points_.data() + cellStart_;
    std::size_t lowest = 0, highest = 0;
    std::vector<std::int32_t>& rows = rows_;
    rows.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        rows[i] = mapping_.PixelY(cell[i].Y);
        if (rows[i] < rows[lowest]) lowest = i;
        if (rows[i] > rows[highest]) highest = i;
    }
    const ColumnStrokes wanted = StrokesOf(rows, count);
    // The shortest path from the first point to the last through the extremes that strokes
    // the same rows; one always does within three stops.
    using Stops = std::array<std::size_t, 3>;
    struct Way {
        Stops stops;
        std::size_t length;
    };
    const std::size_t lo = lowest, hi = highest;
    for (const Way& way : {Way{{}, 0}, Way{{lo}, 1}, Way{{hi}, 1}, Way{{lo, hi}, 2}, Way{{hi, lo}, 2},
                           Way{{lo, hi, lo}, 3}, Way{{hi, lo, hi}, 3}}) {
        if (way.length + 2 >= count) return; // no shorter than what is there
        std::array<std::int32_t, 5> wayRows{};
        wayRows[0] = rows[0];
        for (std::size_t i = 0; i < way.length; ++i)
            wayRows[i + 1] = rows[way.stops[i]];
        wayRows[way.length + 1] = rows[count - 1];
        if (!(StrokesOf(wayRows, way.length + 2) == wanted)) continue;
        std::array<TObservation, 5> kept{};
        kept[0] = cell[0];
        for (std::size_t i = 0; i < way.length; ++i)
            kept[i + 1] = cell[way.stops[i]];
        kept[way.length + 1] = cell[count - 1];
        points_.resize(cellStart_);
        points_.insert(points_.end(), kept.begin(),
                       kept.begin() + static_cast<std::ptrdiff_t>(way.length + 2));
        return;
    }
}

void DrawnObservations::ReduceBars() {
    // A bar that a later bar of the same column covers is never seen: nothing of another
    // collection drawn between them shows through the later one. A bar reaches from the axis
    // to its top, below the axis too, so the later one must reach at least as far on the
    // same side. At the same X the drawing order among collections puts taller bars first,
    // so only a later X hides an earlier bar.
    const TObservation newest = points_.back();
    const std::int32_t axis = mapping_.Area.Bottom;
    const std::int32_t top = mapping_.BarTop(newest.Y);
    const auto hidden = [&](const TObservation& o) {
        const std::int32_t earlier = mapping_.BarTop(o.Y);
        return newest.X > o.X && (earlier <= axis ? top <= earlier : top >= earlier);
    };
    const auto from = points_.begin() + static_cast<std::ptrdiff_t>(cellStart_);
    points_.erase(std::remove_if(from, points_.end() - 1, hidden), points_.end() - 1);
}

void DrawnObservations::ReduceCoarsely() {
    const std::size_t count = points_.size() - cellStart_;
    if (count <= 4) return;
    const TObservation* cell = points_.data() + cellStart_;
    std::size_t lowest = 0, highest = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (cell[i].Y < cell[lowest].Y) lowest = i;
        if (cell[i].Y > cell[highest].Y) highest = i;
    }
    std::array<std::size_t, 4> keep{0, std::min(lowest, highest), std::max(lowest, highest), count - 1};
    const auto end = std::unique(keep.begin(), keep.end());
    std::array<TObservation, 4> kept{};
    std::size_t n = 0;
    for (auto i = keep.begin(); i != end; ++i)
        kept[n++] = cell[*i];
    points_.resize(cellStart_);
    points_.insert(points_.end(), kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n));
}

void DrawnObservations::Remap(const FigureMapping& mapping) {
    const FigureMapping before = mapping_;
    mapping_ = mapping;
    if (!reduced_) {
        Rebuild(points_.size());
        return;
    }
    // The axis moved along X only: what was reduced before the old and the new left end
    // stays as it is.
    const bool moved = before.View == mapping.View && before.MinY == mapping.MinY &&
                       before.MaxY == mapping.MaxY && before.Area == mapping.Area &&
                       before.MaxX - before.MinX == mapping.MaxX - mapping.MinX;
    if (!moved) {
        ReduceAll();
        return;
    }
    const double left = std::min(before.MinX, mapping.MinX);
    std::size_t from = points_.size();
    while (from > 0 && points_[from - 1].X >= left)
        --from;
    Rebuild(from);
}

void DrawnObservations::ReduceAll() {
    Rebuild(0);
}

void DrawnObservations::Rebuild(std::size_t from) {
    std::vector<TObservation> again(points_.begin() + static_cast<std::ptrdiff_t>(from), points_.end());
    points_.resize(from);
    // The cell that the kept points end with takes in what follows.
    cellStart_ = from;
    if (from > 0) {
        lastCell_ = CellOf(points_[from - 1].X);
        while (cellStart_ > 0 && CellOf(points_[cellStart_ - 1].X) == lastCell_)
            --cellStart_;
    }
    for (const TObservation& o : again)
        Append(o);
}

void DrawnObservations::Clear() {
    std::vector<TObservation>().swap(points_);
    cellStart_ = 0;
    reduced_ = false;
    level_ = 0;
    limit_ = budget_;
}

} // namespace orvek
