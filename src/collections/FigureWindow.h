#pragma once
// What a figure needs of the window it draws into: its caption and place on the screen, the
// status lines of the collections it shows, and the two drawings (everything anew, or the
// collections over what is there). The desktop program's figure window implements it with
// Qt; tests and the settings-file fuzzer use windows that only record.

#include <orvek/collections/FigureMapping.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvek {

class CollectionStatusLine;
class OrvekCollectionData;
class OrvekCollectionFigure;

// A window's place on the screen, in screen pixels, in the order the settings file keeps it.
struct WindowGeometry {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
};

class FigureWindow {
public:
    virtual ~FigureWindow() = default; // the window closes and its status lines go with it

    virtual void SetCaption(const std::string& caption) = 0;
    // Shows the window in front of the others.
    virtual void ShowInFront() = 0;

    // A new status line for `collection`, with `caption` in panel 1, docked at the bottom
    // edge; the window owns it.
    virtual CollectionStatusLine& AddStatusLine(OrvekCollectionData& collection, const std::string& caption) = 0;
    // Removes and frees a line that AddStatusLine made.
    virtual void RemoveStatusLine(CollectionStatusLine& line) = 0;

    // Everything anew: background, axes and labels, then the figure's collections.
    virtual void DrawFigure() = 0;
    // The figure's collections in its current view, over what the window shows.
    virtual void Repaint() = 0;

    // Where the collections are drawn, in client pixels.
    virtual PlotRect PlotArea() const { return {50, 10, 450, 210}; }

    virtual WindowGeometry Geometry() const = 0;
    // Values a settings file gives may be anything: the window keeps itself on a usable size.
    virtual void SetGeometry(const WindowGeometry& geometry) = 0;
};

// Makes the window of a new figure (called by the figure's constructor, before the figure
// has set its fields).
using FigureWindowFactory = std::function<std::unique_ptr<FigureWindow>(OrvekCollectionFigure& figure)>;

} // namespace orvek
