/*
 * Takes observations one at a time and keeps running statistics, quantile classes and, as far as
 * the mode allows, the points a figure draws. Collect is the main path: it writes to the CSV
 * stream if there is one, stores the point, updates the sums and extremes, then shows the value in
 * the attached figure. KeepStatisticsOnly, KeepWhatFiguresDraw and StreamTo decide what stays in
 * drawn_; the sums and extremes do not depend on it. Drawing and status texts go through
 * OnMainStack, since Collect may run on a process stack.
 */
#include <orvek/collections/OrvekCollectionData.h>

#include <orvek/collections/CollectionFigure.h>
#include <orvek/collections/SafeTextFile.h>
#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/TextFormat.h>
#include "kernel/ModelError.h"

#include <algorithm>
#include <cmath>

namespace orvek {
namespace {

constexpr int QuantileBuildCount = 100; // the quantile classes are laid out at this observation

// The status line and the figure belong to the user interface, which must not run on the
// small stack of a model process.
template <typename Call> void OnMainStack(Call&& call) {
    if (OnProcessStack())
        CallOnMainStack(call);
    else
        call();
}

} // namespace

void OrvekCollectionData::RefuseObservation(double value) const {
    ModelError(ModelErrorId::ObservationNotFinite, {ShortestText(value), Label()});
}

OrvekCollectionData::~OrvekCollectionData() {
    if (figure_ != nullptr) figure_->RemoveCollection(*this);
    DetachFigure(); // in case the figure did not
}

void OrvekCollectionData::Collect(double x, double y) {
    // One NaN would make the mean and every statistic after it NaN, and the deviation 0.
    if (!std::isfinite(x) || !std::isfinite(y)) [[unlikely]]
        RefuseObservation(std::isfinite(y) ? x : y);
    if (stream_) WriteToStream({x, y});
    const std::vector<TObservation>& kept = drawn_.Points();
    // Compared with the last kept point only. Once false, the flag makes FirstAtOrAfter and
    // FirstAfter search linearly, because a binary search needs ordered X values; ClearValues sets
    // it again.
    if (!kept.empty() && !(x >= kept.back().X)) xNondecreasing_ = false;
    // The first 100 observations are kept even when only statistics are wanted, because the
    // quantile classes are laid out from them.
    if (keepObservations_ || count_ < QuantileBuildCount) {
        // The census must be brought up to date before Add, which may drop points. At the
        // changeover it counts all kept points and the new one; afterwards only the new one, so no
        // value is counted twice.
        if (drawn_.Reduced()) {
            census_.Count(y);
        } else if (drawn_.Bounded() && drawn_.Points().size() >= drawn_.KeptInFullCount()) {
            // The observations are about to be reduced: from now on the census counts them.
            for (const TObservation& o : drawn_.Points())
                census_.Count(o.Y);
            census_.Count(y);
        }
        drawn_.Add({x, y}, figure_ != nullptr && drawn_.Bounded() ? figure_->Mapping() : FigureMapping{});
    }
    sumY_ += y;
    sumSquaresY_ += y * y;
    ++count_;
    // The first factor uses the mean before this value, the second the mean after it. For 2 and
    // then 4: the mean goes 2, 3 and the squared deviations 0, 2, so the variance is 2 / 1 = 2.
    const double delta = y - runningMean_;
    runningMean_ += delta / count_;
    squaredDeviations_ += delta * (y - runningMean_);

    if (x < smallestX_) smallestX_ = x;
    if (x > largestX_) largestX_ = x;
    if (y < smallestY_) smallestY_ = y;
    if (y > largestY_) largestY_ = y;

    // A width of -1 means that the classes are not laid out yet. Values from 0 to 100 give width 1
    // and origin -50; 100 equal values give width 0, and Quantile then returns that value.
    if (count_ == QuantileBuildCount && quantileWidth_ == -1) {
        // Twice the range of the first 100 values, centred on it; never laid out again.
        quantileWidth_ = (largestY_ - smallestY_) / 100;
        quantileOrigin_ = smallestY_ - 50 * quantileWidth_;
        for (const TObservation& o : drawn_.Points())
            CountQuantileClasses(o.Y);
        // The points have served their purpose in statistics-only mode; later values go straight
        // into the classes.
        if (!keepObservations_) drawn_.Clear();
    } else if (count_ > QuantileBuildCount) {
        CountQuantileClasses(y);
    }

    if (figure_ != nullptr && !drawn_.Points().empty())
        OnMainStack([this, x, y] { ShowNewObservation({x, y}); });
}

// Quantile classes are numbered from 1 while the array starts at 0, hence k - 1.
void OrvekCollectionData::CountQuantileClasses(double y) {
    const auto k = ClassIndex(y, quantileOrigin_, quantileWidth_, 1, QuantileClassCount);
    ++quantileClasses_[static_cast<std::size_t>(k - 1)];
}

// Runs on the main stack with a figure attached. The class counts and status line are brought up
// to date first, so that the drawing that follows shows them with the new value.
void OrvekCollectionData::ShowNewObservation(const TObservation& observation) {
    CollectionFigure& figure = *figure_;
    if (!ClassCounts.empty()) {
        // The classes may have been laid out for another figure: stay inside the list.
        const std::int64_t highest = std::min<std::int64_t>(
            std::int64_t{figure.Classes} + 1, static_cast<std::int64_t>(ClassCounts.size()) - 1);
        const auto k = ClassIndex(observation.Y, figure.MinY, figure.ClassWidth, 0, highest);
        ++ClassCounts[static_cast<std::size_t>(k)].Count;
    }
    RefreshData();
    if (figure.ViewType == FigureKind::Histogram) {
        figure.Repaint();
    } else if (observation.X > figure.MaxX) {
        // The X axis moves on by half its span, once, however far X lies beyond it.
        const double shift = (figure.MaxX - figure.MinX) / 2;
        // With an axis from 0 to 100, an X of 101 moves it to 50 to 150. Everything on the window
        // is then out of place, so the whole figure is drawn anew.
        figure.MinX += shift;
        figure.MaxX += shift;
        figure.DrawFigure();
    } else if (figure.ViewType == FigureKind::Bar || figure.ViewType == FigureKind::Graph) {
        // The flag makes the next drawing pass start at the newest observation instead of at MinX.
        figure.SetFValueAdded();
        figure.Repaint();
    }
}

double OrvekCollectionData::Mean() const {
    return count_ == 0 ? 0 : sumY_ / count_;
}

double OrvekCollectionData::StandardDeviation() const {
    // The divisor is count_ - 1, so a single value has no deviation and must not reach the
    // division.
    if (count_ <= 1) return 0;
    // Rounding must never make the variance negative.
    return std::sqrt(std::max(0.0, squaredDeviations_ / (count_ - 1)));
}

// Estimates a quantile from the class counts alone, so it works after the observations are gone;
// below 100 observations there are no classes and the result is 0. The fraction of the rank moves
// the result by that part of a class width: for 150 values and 95 percent, a is 142.5 and b is
// 142, which gives the lower edge of the class found plus half a width.
double OrvekCollectionData::Quantile(double percent) const {
    const std::int64_t n = count_;
    if (n < QuantileBuildCount) return 0;
    const double a = n * percent / 100;
    const double b = std::trunc(a);
    // Walk down from the top class until the class that holds the (b + 1)-th smallest value.
    double remaining = n;
    int k = QuantileClassCount + 1;
    while (b < remaining && k > 1) {
        --k;
        remaining -= quantileClasses_[static_cast<std::size_t>(k - 1)];
    }
    return quantileOrigin_ + quantileWidth_ * ((k - 1) + (a - b));
}

void OrvekCollectionData::GetValue(std::int32_t index, double& x, double& y) const {
    const std::vector<TObservation>& kept = drawn_.Points();
    // An index outside the kept points gives 0, 0 instead of reading past the list.
    if (index < 0 || static_cast<std::size_t>(index) >= kept.size()) {
        x = y = 0;
        return;
    }
    x = kept[static_cast<std::size_t>(index)].X;
    y = kept[static_cast<std::size_t>(index)].Y;
}

// The index of the first kept point, in order of arrival, with X at or above x. When there is none
// it equals the number of kept points, so callers must compare before they use it.
std::int32_t OrvekCollectionData::FirstAtOrAfter(double x) const {
    const std::vector<TObservation>& kept = drawn_.Points();
    const auto atOrAfter = [x](const TObservation& o) { return o.X >= x; };
    const auto found = xNondecreasing_ ? std::partition_point(kept.begin(), kept.end(),
                                                              [x](const TObservation& o) { return o.X < x; })
                                       : std::find_if(kept.begin(), kept.end(), atOrAfter);
    return static_cast<std::int32_t>(found - kept.begin());
}

std::int32_t OrvekCollectionData::FirstAfter(double x) const {
    const std::vector<TObservation>& kept = drawn_.Points();
    const auto after = [x](const TObservation& o) { return o.X > x; };
    const auto found = xNondecreasing_ ? std::partition_point(kept.begin(), kept.end(),
                                                              [x](const TObservation& o) { return o.X <= x; })
                                       : std::find_if(kept.begin(), kept.end(), after);
    return static_cast<std::int32_t>(found - kept.begin());
}

// Before the 100th observation the points stay, as Collect still needs them for the quantile
// classes and clears them itself once those are laid out.
void OrvekCollectionData::KeepStatisticsOnly() {
    keepObservations_ = false;
    if (count_ >= QuantileBuildCount) drawn_.Clear();
}

void OrvekCollectionData::KeepWhatFiguresDraw(std::size_t keptInFull, std::size_t budget) {
    drawn_.Bound(keptInFull, budget);
}

void OrvekCollectionData::ClearValues() {
    // Statistics over observations that are gone would be wrong: everything starts afresh,
    // the streamed file too, as the file SaveToCSV would write holds only what follows.
    if (stream_) {
        // The header goes in again, since the restarted file must begin with it like a new one.
        stream_->Restart();
        stream_->WriteLine("X," + streamHeader_);
    }
    drawn_.Clear();
    census_.Clear();
    xNondecreasing_ = true;
    count_ = 0;
    sumY_ = sumSquaresY_ = runningMean_ = squaredDeviations_ = 0;
    // The extremes start at opposite ends, so that the first observation replaces both.
    smallestX_ = smallestY_ = Never;
    largestX_ = largestY_ = -Never;
    quantileClasses_.fill(0);
    quantileWidth_ = -1;
    quantileOrigin_ = 0;
    // Only the counts go; the class bounds still fit the figure's axes.
    for (THistogramClass& c : ClassCounts)
        c.Count = 0;
    DrawCursor = 0;
    if (figure_ != nullptr)
        OnMainStack([this] {
            RefreshData();
            figure_->DrawFigure();
        });
}

void OrvekCollectionData::SetColor(SettingsColor color) {
    color_ = color;
    // The figure and the status line are attached and detached together, so this check covers
    // figure_ below as well.
    if (statusBar_ == nullptr) return;
    OnMainStack([this] {
        statusBar_->RepaintNow();
        RefreshData();
        figure_->Repaint();
    });
}

void OrvekCollectionData::RefreshData() {
    // When the line takes the refresh for its next frame, no texts are formatted here.
    if (statusBar_ == nullptr || statusBar_->RefreshAtNextFrame()) return;
    OnMainStack([this] {
        statusBar_->SetPanelText(CountPanel, "Values " + std::to_string(count_));
        statusBar_->SetPanelText(MeanPanel, "Avg: " + FormatFixed(Mean(), 1));
        statusBar_->SetPanelText(DeviationPanel, "Std: " + FormatFixed(StandardDeviation(), 1));
        statusBar_->SetPanelText(QuantilePanel, "95%: " + FormatFixed(Quantile(95), 1));
        statusBar_->SetPanelText(MaxPanel, "Max: " + FormatFixed(largestY_, 1));
    });
}

namespace {

// "run" becomes "run.csv", while "run.txt" stays as it is.
std::string CsvPath(const std::string& fileName) {
    return fileName.find('.') == std::string::npos ? fileName + ".csv" : fileName;
}

void WriteCsvLine(SafeTextFile& file, const TObservation& o) {
    std::string line = FormatFixed(o.X, 1);
    line += ',';
    line += FormatFixed(o.Y, 1);
    file.WriteLine(line);
}

} // namespace

// Writes the points still kept, which need not be all that were collected. An empty name counts as
// success without a file, and errorText may be null.
bool OrvekCollectionData::SaveToCSV(const std::string& fileName, const std::string& header,
                                    std::string* errorText) const {
    if (fileName.empty()) return true;
    SafeTextFile file(CsvPath(fileName));
    file.WriteLine("X," + header);
    for (const TObservation& o : drawn_.Points())
        WriteCsvLine(file, o);
    if (file.Commit()) return true;
    if (errorText != nullptr) *errorText = file.Error();
    return false;
}

void OrvekCollectionData::WriteToStream(const TObservation& observation) {
    WriteCsvLine(*stream_, observation);
}

// The new file replaces the stream only after it has opened, so a failure leaves the collection as
// it was. The points kept so far are written first; only then may KeepStatisticsOnly clear them. A
// bounded collection keeps its points for the figures.
bool OrvekCollectionData::StreamTo(const std::string& fileName, const std::string& header,
                                   std::string* errorText) {
    if (fileName.empty()) return true;
    auto file = std::make_unique<SafeTextFile>(CsvPath(fileName));
    if (file->Failed()) {
        if (errorText != nullptr) *errorText = file->Error();
        return false;
    }
    file->WriteLine("X," + header);
    for (const TObservation& o : drawn_.Points())
        WriteCsvLine(*file, o);
    stream_ = std::move(file);
    streamHeader_ = header;
    if (!drawn_.Bounded()) KeepStatisticsOnly();
    return true;
}

bool OrvekCollectionData::FinishStream(std::string* errorText) {
    if (!stream_) return true;
    // The stream is taken out before the commit, so it has ended even if the commit fails, and a
    // second call returns true.
    const std::unique_ptr<SafeTextFile> file = std::move(stream_);
    if (file->Commit()) return true;
    if (errorText != nullptr) *errorText = file->Error();
    return false;
}

void OrvekCollectionData::RetargetStream(const std::string& fileName) {
    if (stream_) stream_->Retarget(CsvPath(fileName));
}

void OrvekCollectionData::DropStream() {
    // The file is let go without Commit.
    stream_.reset();
}

// Both pointers are borrowed: the figure must call DetachFigure before it or its status line is
// destroyed.
void OrvekCollectionData::AttachFigure(CollectionFigure& figure, CollectionStatusLine& statusBar) {
    figure_ = &figure;
    statusBar_ = &statusBar;
}

void OrvekCollectionData::DetachFigure() {
    figure_ = nullptr;
    statusBar_ = nullptr;
}

} // namespace orvek
