#pragma once
// What the collections window decides, without the window: which figures exist (FigureList,
// which owns them), which figure shows each collection, the settings file that saves and
// loads that arrangement, and the CSV files written when the window closes for good. The
// window (Qt) shows the grid and the dialogs and calls these operations; the settings-file
// fuzzer calls them with windows that only record.
//
// Every figure here names only collections that name it back, and no operation acts on a
// collection that is not in the collection list.

#include "collections/FigureWindow.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvek {

class CollectionFigure;
class OrvekCollection;
class OrvekCollectionFigure;
class CollectionRegistry;

class FigureArrangement {
public:
    // The choices of the Form column before the figures' titles.
    static constexpr const char* HiddenChoice = "Hidden";
    static constexpr const char* NewFigureChoice = "New Figure";

    // `collections` is the program's collection list (not owned); `makeWindow` makes the
    // window of every new figure.
    FigureArrangement(CollectionRegistry& collections, FigureWindowFactory makeWindow);
    ~FigureArrangement(); // the figures go, hiding their collections
    FigureArrangement(const FigureArrangement&) = delete;
    FigureArrangement& operator=(const FigureArrangement&) = delete;

    const std::vector<std::unique_ptr<OrvekCollectionFigure>>& FigureList() const { return figures_; }
    std::int32_t FigureCount() const { return figureCount_; } // the last "New Figure" number

    // The Form column's items for a collection: "Hidden", "New Figure", then every figure's
    // title in FigureList order.
    std::vector<std::string> FormChoices() const;
    // The Form cell's text: the title of the collection's figure, or "Hidden".
    static std::string FormText(const OrvekCollection& collection);

    // The user chose item `choice` of FormChoices() for `collection` (the collections
    // window's combo): hide it, show it in a new figure, or move it to the figure of that
    // item; a figure left without collections is destroyed. Returns the Form cell's new text.
    std::string ChooseForm(OrvekCollection& collection, std::size_t choice);

    // Writes the settings file `fileName` (replacing it). Empty on success, else the error.
    std::string SaveSettings(const std::string& fileName) const;

    struct LoadOutcome {
        enum Kind { Loaded, NotFound, InvalidFormat, ConversionError, ReadError } kind = Loaded;
        std::string message; // what to tell the user; empty when loaded
    };
    // Loads the settings file `fileName`: discards every figure, makes the figures the file
    // lists and shows the collections it names in them. A value that does not convert
    // stops the load there; what was made before it stays.
    LoadOutcome LoadSettingsFile(const std::string& fileName);
    // The same load from the file's `content`, already read; `fileName` only names it in
    // messages.
    LoadOutcome LoadSettingsText(const std::string& content, const std::string& fileName);

    // A settings file is a few lines per figure and collection: anything larger is refused
    // unread, so that a wrong file (or a device) cannot fill the memory.
    static constexpr std::size_t SettingsFileLimit = 16 * 1024 * 1024;
    // Each figure is a window of its own: a file may open this many, no more.
    static constexpr std::size_t FigureLimit = 256;
    // A figure costs a few bytes per pixel of its window (the window keeps itself on the
    // screen): the figures of a file may cover this many pixels in all, about 32 screens of
    // 1920 x 1080, or FigureLimit figures of the usual size.
    static constexpr std::int64_t FigurePixelLimit = 64 * 1024 * 1024;

    // A run in a window begins: from now on every collection keeps only what the figures
    // draw, and one with a CSV file writes its observations there as they come, so that the
    // memory stays flat however long the run. Returns the files that could not be made.
    std::vector<std::string> BeginRun();
    // Gives `collection` the CSV file `name`; during a run the observations go there from
    // now on (with those kept so far). Returns why the file could not be made, or empty.
    std::string SetCSVFile(OrvekCollection& collection, const std::string& name);

    // The closing for good (no run in progress): every collection leaves the list in turn,
    // its CSV file is written and it is hidden; the figures go. Stops at the first CSV file
    // that cannot be written and returns its error, leaving that collection and the later
    // ones in the list; empty when all went.
    std::string WriteCSVFilesAndRelease();
    // The closing for good of a program whose model never ran: the collections leave the list
    // and the figures go, but no CSV file is written, since a file of that name may hold
    // the observations of an earlier run.
    void ReleaseWithoutCSVFiles();

    // Destroys `figure` (it must be in FigureList); its collections are hidden.
    void DestroyFigure(OrvekCollectionFigure& figure);

    // What breaks the links between figures and collections, or empty when they hold: every
    // figure's collections name it back, every shown collection of the list is in its
    // figure's collections, and that figure is in FigureList. For the tests and the fuzzer.
    std::string Inconsistency() const;

private:
    std::string StreamCSVFile(OrvekCollection& collection);
    OrvekCollectionFigure& MakeFigure(std::string title);
    void DestroyIfEmpty(OrvekCollectionFigure* figure);
    // The figure of FigureList that `figure` is, or none.
    OrvekCollectionFigure* Owned(const CollectionFigure* figure) const;
    void DestroyAllFigures();

    CollectionRegistry& collections_;
    FigureWindowFactory makeWindow_;
    std::vector<std::unique_ptr<OrvekCollectionFigure>> figures_;
    std::int32_t figureCount_ = 0;
    bool running_ = false; // BeginRun was called: CSV files are streamed
};

} // namespace orvek
