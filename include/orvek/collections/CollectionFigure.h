#pragma once
// What a collection sees of the figure that shows it: the figure's view and axis settings
// that a new observation reads and moves, and the drawing calls it makes. The figure (with
// its window) derives from CollectionFigure; the status line that the figure gives each
// collection implements CollectionStatusLine. Both stay free of any windowing code here, so
// that collections and their statistics build and test without a user interface.
//
// Every call into these interfaces happens on the main stack, never on a process stack.

#include <cstdint>
#include <string>

namespace orvek {

class OrvekCollectionData;
struct FigureMapping;

// How a figure shows its collections.
enum class FigureKind : std::uint8_t { Bar = 0, Graph = 1, Histogram = 2, None = 3 };

class CollectionFigure {
public:
    virtual ~CollectionFigure() = default;

    // Takes `collection` out of the figure: the figure forgets it, frees its status line and
    // calls its DetachFigure.
    virtual void RemoveCollection(OrvekCollectionData& collection) = 0;
    // The next Repaint adds only the newest observation.
    virtual void SetFValueAdded() = 0;
    // Draws the collections in the current view over what the window shows.
    virtual void Repaint() = 0;
    // Draws the whole window anew: background, axes, labels, then the collections.
    virtual void DrawFigure() = 0;
    // Where the figure puts observations now: its view, axes and plot area.
    virtual FigureMapping Mapping() const = 0;

    std::string Title;  // the window caption, the choice in the collections window, the settings key
    FigureKind ViewType = FigureKind::None;
    double MinX = 0;    // left end of the X axis (bar and graph)
    double MaxX = 1000; // right end of the X axis (bar and graph)
    double MinY = 0;    // bottom of the Y axis and lower bound of the first histogram class
    std::int32_t Classes = 20;
    double ClassWidth = 10;
};

// The status line of one shown collection. Panels are numbered from 0: 0 is the colour
// square, 1 the title, 2 to 6 the statistics that RefreshData writes.
class CollectionStatusLine {
public:
    virtual ~CollectionStatusLine() = default;
    virtual void SetPanelText(int panel, const std::string& text) = 0;
    // Repaints the line at once, so that its colour square shows the collection's colour.
    virtual void RepaintNow() = 0;
    // True when the line will ask for its texts itself before it next comes to the screen
    // (RefreshData then writes nothing now): a line shown at the display's rate need not
    // have the statistics formatted for every observation of a fast run.
    virtual bool RefreshAtNextFrame() { return false; }
};

} // namespace orvek
