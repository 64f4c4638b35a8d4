#pragma once
// The observations of one collection and the running statistics over them: count, mean,
// sample standard deviation, an estimated quantile from 200 fixed classes, and the extremes.
// Knows the figure that shows it, if any; a new observation is drawn there before Collect
// returns.
//
// Every operation takes constant time per observation beyond the drawing it causes.

#include <orvek/collections/CollectionTypes.h>
#include <orvek/collections/DrawnObservations.h>
#include <orvek/collections/SafeTextFile.h>
#include <orvek/collections/ValueCensus.h>
#include <orvek/kernel/KernelTypes.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvek {

class CollectionFigure;
class CollectionStatusLine;

class OrvekCollectionData {
public:
    static constexpr int QuantileClassCount = 200;
    // Panels of the status line that RefreshData fills.
    static constexpr int CountPanel = 2, MeanPanel = 3, DeviationPanel = 4, QuantilePanel = 5, MaxPanel = 6;

    OrvekCollectionData() = default;
    virtual ~OrvekCollectionData(); // leaves its figure first
    OrvekCollectionData(const OrvekCollectionData&) = delete;
    OrvekCollectionData& operator=(const OrvekCollectionData&) = delete;

    // Records the observation Y made at X and draws it in the figure, if one shows the
    // collection. Called from model processes; the drawing runs on the main stack. An X or Y
    // that is not a finite number is a fatal model error naming the collection.
    void Collect(double x, double y);

    double Mean() const;              // 0 without observations
    double StandardDeviation() const; // sample standard deviation; 0 for one observation or none
    // The estimated P% quantile of Y (P = 95 for the 95% quantile); 0 before 100 observations.
    double Quantile(double percent) const;

    // The observation at `index` (0-based); 0, 0 when there is none there.
    void GetValue(std::int32_t index, double& x, double& y) const;
    // Drops every observation and starts the statistics afresh.
    void ClearValues();
    // From now on keeps the statistics only, not the observations beyond the 100 that lay
    // the quantile classes out: for a collection that no figure shows and no CSV file is
    // written from (a long headless run), whose memory then stays flat. Observations(),
    // GetValue and SaveToCSV see only those kept.
    void KeepStatisticsOnly();
    // From now on keeps of the observations only what the figures draw: every one up to a
    // limit, then a reduction that draws the same pixels (DrawnObservations): for a run in a
    // window, whose memory then stays flat however long it runs. Observations() and GetValue
    // see only those kept; CSV files are streamed (StreamTo) to hold every observation.
    void KeepWhatFiguresDraw(std::size_t keptInFull = DrawnObservations::KeptInFull,
                             std::size_t budget = DrawnObservations::Budget);
    // Observations were left out since KeepWhatFiguresDraw: SaveToCSV would miss some.
    bool ObservationsReduced() const { return drawn_.Reduced(); }
    // Every observed value in narrow classes, once the observations are reduced (empty
    // before): what histograms are counted from then.
    const ValueCensus& Census() const { return census_; }

    void SetColor(SettingsColor color); // and shows it in the figure, if any
    void SetCSVFile(const std::string& name) { csvFile_ = name; }
    // Writes the statistics into the status line; nothing when the collection is hidden.
    void RefreshData();

    // Writes every observation to `fileName` (".csv" added when the name holds no "."),
    // under the header line "X," + `header`; nothing for an empty name. The file appears
    // complete or not at all. False when it cannot be written; `errorText` then says why.
    bool SaveToCSV(const std::string& fileName, const std::string& header,
                   std::string* errorText = nullptr) const;

    // Writes every observation, as it comes, to the CSV file `fileName` (named and laid out as
    // by SaveToCSV; the observations kept so far first) and from then on keeps the statistics
    // only (or what the figures draw, after KeepWhatFiguresDraw): for a long run whose CSV
    // files must not cost memory. The file is written under a
    // temporary name, buffered, and appears only when FinishStream puts it in place (a
    // collection that goes first leaves nothing). ClearValues starts it afresh. False when the
    // file cannot be created; `errorText` then says why. Nothing for an empty name.
    bool StreamTo(const std::string& fileName, const std::string& header, std::string* errorText = nullptr);
    // Puts the streamed file in place of its target and stops streaming. False when a write
    // since StreamTo failed (a full disk) or the file cannot be put in place: the target is
    // then left as it was and `errorText` names the file and the reason. True when nothing
    // is streamed.
    bool FinishStream(std::string* errorText = nullptr);
    bool Streaming() const { return stream_ != nullptr; }
    // The streamed file is put in place under `fileName` instead (".csv" added as by
    // SaveToCSV), in the same folder: the user named another file during the run.
    void RetargetStream(const std::string& fileName);
    // Stops streaming and removes what was streamed: the user took the file name away.
    void DropStream();

    // Shows the collection in `figure` with `statusBar` as its status line (the figure's
    // AddCollection calls it), and hides it again (the figure's RemoveCollection).
    void AttachFigure(CollectionFigure& figure, CollectionStatusLine& statusBar);
    void DetachFigure();

    const std::vector<TObservation>& Observations() const { return drawn_.Points(); }
    // The position of the first observation with X >= x (with X > x), or the number of
    // observations when there is none; a binary search while the X values never went down,
    // as they do not when X is the clock.
    std::int32_t FirstAtOrAfter(double x) const;
    std::int32_t FirstAfter(double x) const;
    std::int64_t Count() const { return count_; }
    double SumY() const { return sumY_; }
    double SumSquaresY() const { return sumSquaresY_; }
    double SmallestX() const { return smallestX_; }
    double LargestX() const { return largestX_; }
    double SmallestY() const { return smallestY_; }
    double LargestY() const { return largestY_; } // shown as the maximum
    SettingsColor Color() const { return color_; }
    const std::string& CSVFile() const { return csvFile_; }
    CollectionFigure* Figure() const { return figure_; }           // none: hidden
    CollectionStatusLine* StatusBar() const { return statusBar_; } // set exactly when Figure is
    double QuantileWidth() const { return quantileWidth_; }        // -1 until 100 observations
    double QuantileOrigin() const { return quantileOrigin_; }      // lower edge of class 1
    std::int64_t QuantileClass(int k) const { return quantileClasses_.at(static_cast<std::size_t>(k - 1)); }

    // Drawing state that belongs to the figure showing the collection.
    std::vector<THistogramClass> ClassCounts; // entry 0 below the classes, one entry above them
    PixelPoint LastPoint;                    // last point of the graph view; x = -1: none
    PixelPoint CurrentPoint;
    std::int32_t DrawCursor = 0; // next observation of the bar view

protected:
    // What names the collection in messages.
    virtual std::string Label() const { return {}; }

private:
    [[noreturn, gnu::cold]] void RefuseObservation(double value) const;
    void CountQuantileClasses(double y);
    void ShowNewObservation(const TObservation& observation);

    void WriteToStream(const TObservation& observation);

    DrawnObservations drawn_;
    ValueCensus census_;
    std::unique_ptr<SafeTextFile> stream_; // the CSV file observations go to as they come
    std::string streamHeader_;
    bool keepObservations_ = true;
    bool xNondecreasing_ = true; // no observation's X is below the one before
    std::int64_t count_ = 0;
    double sumY_ = 0;
    double sumSquaresY_ = 0;
    // Running mean and sum of squared deviations (Welford): unlike the difference of the two
    // sums above, they keep their precision for data whose spread is small against its size.
    double runningMean_ = 0;
    double squaredDeviations_ = 0;
    double smallestX_ = Never;
    double largestX_ = -Never;
    double smallestY_ = Never;
    double largestY_ = -Never;
    SettingsColor color_ = ColorRed;
    std::string csvFile_;
    CollectionFigure* figure_ = nullptr;
    CollectionStatusLine* statusBar_ = nullptr;
    std::array<std::int64_t, QuantileClassCount> quantileClasses_{};
    double quantileWidth_ = -1;
    double quantileOrigin_ = 0;
};

} // namespace orvek
