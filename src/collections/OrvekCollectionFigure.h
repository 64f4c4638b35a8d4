#pragma once
// A figure: one or more collections drawn in a window of their own as a bar chart, a line
// graph or a histogram (or not at all), with a status line of statistics per collection.
// The figure owns its axis and histogram settings and the iteration of the bar drawing; the
// window (FigureWindow) owns the pixels. The collections window makes and frees figures.

#include <orvek/collections/CollectionFigure.h>
#include "collections/FigureWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvek {

class OrvekCollectionData;
class SettingsReader;
struct TObservation;

// How a histogram shows its classes: bars are drawn for an even value, cumulative marks for
// any value but Discrete.
enum HistogramKind : std::uint8_t { Discrete = 0, Cumulative = 1, Both = 2 };

class OrvekCollectionFigure : public CollectionFigure {
public:
    // More classes than a screen has pixels draw nothing more, but would cost memory and time
    // per observation: the axis panel and the settings file take 0 ... MaxClasses.
    static constexpr std::int32_t MaxClasses = 10000;
    static bool ValidClasses(std::int64_t classes) { return classes >= 0 && classes <= MaxClasses; }

    // Makes the window through `makeWindow`, gives it the title as its caption and shows it
    // in front. Starts in the None view with the X axis 0 ... 1000 and the Y axis 0 ... 100.
    OrvekCollectionFigure(std::string title, const FigureWindowFactory& makeWindow);
    // Hides every collection still shown, then closes the window.
    ~OrvekCollectionFigure() override;
    OrvekCollectionFigure(const OrvekCollectionFigure&) = delete;
    OrvekCollectionFigure& operator=(const OrvekCollectionFigure&) = delete;

    void SetViewType(FigureKind type) { ViewType = type; } // draws nothing: the caller redraws
    std::int32_t NrOfCollections() const { return static_cast<std::int32_t>(collections_.size()); }
    const std::vector<OrvekCollectionData*>& Collections() const { return collections_; }
    FigureWindow& Form() const { return *form_; }

    // Shows `collection` here with a status line headed `caption`, and draws the figure anew.
    // A collection shown in another figure leaves that one first, so that no figure keeps a
    // collection that does not name it.
    void AddCollection(OrvekCollectionData& collection, const std::string& caption);
    // Hides `collection` (its status line goes); draws nothing.
    void RemoveCollection(OrvekCollectionData& collection) override;
    void SetFValueAdded() override { FValueAdded = true; }
    void Repaint() override;
    void DrawFigure() override;
    FigureMapping Mapping() const override;

    // Lays out the histogram classes of every collection of the figure anew and counts its
    // observations into them.
    void MakeHistograms();
    void CountClasses(OrvekCollectionData& collection) const;

    // The bar drawing's iterator: the next observation to draw (`observation`) and its
    // collection, in order of X from MinX, each collection up to MaxX; none when done.
    // RestartDraw starts a new pass.
    OrvekCollectionData* NextObservation(const TObservation*& observation);
    // Smaller X first; among equal X the larger Y, so that lower bars are drawn over higher.
    static bool CompareNextObservations(const OrvekCollectionData* a, const OrvekCollectionData* b);

    // The figure's 14 lines of the settings file.
    void SaveToSettingsFile(std::vector<std::string>& lines) const;
    // Reads the 13 lines after the title line: the window's place, the view and the axis and
    // histogram settings. Draws nothing and builds no histogram. Throws SettingsError at the
    // first value that does not convert; the values read before it stay.
    void ReadFromSettingsFile(SettingsReader& reader);

    static std::string ViewTypeToString(FigureKind type);
    static FigureKind StringToViewType(const std::string& text); // unknown names give None

    double MaxY = 100;  // top of the Y axis (bar and graph)
    double Range = 200; // kept in the settings file; no drawing uses it
    std::uint8_t HistogramView = Discrete;
    bool FValueAdded = false;                 // the next drawing adds only the newest observation
    std::vector<OrvekCollectionData*> DrawList; // collections still taking part in the bar drawing
    bool RestartDraw = false;                   // the next NextObservation starts a new pass

private:
    std::unique_ptr<FigureWindow> form_;
    std::vector<OrvekCollectionData*> collections_;
};

} // namespace orvek
