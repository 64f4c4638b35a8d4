/*
 * Decides which figure shows each registered collection, and saves and restores that arrangement
 * as text. The figures are owned here; collections are only referenced, and each points back at
 * the figure that shows it. A form choice moves a collection between figures and destroys an owned
 * figure it leaves empty. Loading replaces all figures and then matches collections and figures by
 * title. Once BeginRun has been called, a changed CSV name can start a stream at once. The two
 * release methods empty the registry before they destroy the figures.
 */
#include "collections/FigureArrangement.h"

#include <orvek/collections/CollectionList.h>
#include <orvek/collections/OrvekCollection.h>
#include <orvek/collections/SafeTextFile.h>
#include <orvek/kernel/TextFormat.h>
#include "collections/InputFile.h"
#include "collections/OrvekCollectionFigure.h"
#include "collections/SettingsReader.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <sys/stat.h>

namespace orvek {
namespace {

// Both headings are written by SaveSettings and compared exactly on loading, so a changed text
// would make files saved earlier unreadable.
constexpr const char* FiguresSection = "[Figures]";
constexpr const char* CollectionsSection = "[Collections]";

} // namespace

FigureArrangement::FigureArrangement(CollectionRegistry& collections, FigureWindowFactory makeWindow)
    : collections_(collections), makeWindow_(std::move(makeWindow)) {}

FigureArrangement::~FigureArrangement() {
    DestroyAllFigures();
}

// The order is a contract with ChooseForm, which takes a position in this list: 0 hides, 1 makes a
// new figure, and 2 is figures_[0].
std::vector<std::string> FigureArrangement::FormChoices() const {
    std::vector<std::string> choices{HiddenChoice, NewFigureChoice};
    for (const auto& figure : figures_)
        choices.push_back(figure->Title);
    return choices;
}

std::string FigureArrangement::FormText(const OrvekCollection& collection) {
    const CollectionFigure* figure = collection.Figure();
    return figure != nullptr ? figure->Title : HiddenChoice;
}

// Finds the figure by address, which gives the derived type without a cast. Null comes back for a
// figure that is not in the list, so callers can still detach a collection from such a figure but
// will not destroy it.
OrvekCollectionFigure* FigureArrangement::Owned(const CollectionFigure* figure) const {
    if (figure == nullptr) return nullptr;
    for (const auto& owned : figures_)
        if (owned.get() == figure) return owned.get();
    return nullptr;
}

OrvekCollectionFigure& FigureArrangement::MakeFigure(std::string title) {
    figures_.push_back(std::make_unique<OrvekCollectionFigure>(std::move(title), makeWindow_));
    return *figures_.back();
}

void FigureArrangement::DestroyFigure(OrvekCollectionFigure& figure) {
    const auto found = std::find_if(figures_.begin(), figures_.end(),
                                    [&](const auto& owned) { return owned.get() == &figure; });
    if (found == figures_.end()) return;
    // Out of the list first, so that nothing reached from the destructor finds it there.
    std::unique_ptr<OrvekCollectionFigure> doomed = std::move(*found);
    figures_.erase(found);
    doomed.reset();
}

// Accepts the null that Owned may return. The reference behind the pointer is gone after this call
// if the figure was empty.
void FigureArrangement::DestroyIfEmpty(OrvekCollectionFigure* figure) {
    if (figure != nullptr && figure->NrOfCollections() == 0) DestroyFigure(*figure);
}

void FigureArrangement::DestroyAllFigures() {
    // Each pass takes the front anew, since DestroyFigure erases from the vector and would
    // invalidate an iterator held across the call.
    while (!figures_.empty())
        DestroyFigure(*figures_.front());
}

// Returns the text the form should show afterwards, also when nothing changed: an unregistered
// collection or a choice past the end is ignored. With three figures, the last valid choice is 4.
std::string FigureArrangement::ChooseForm(OrvekCollection& collection, std::size_t choice) {
    if (collections_.IndexOf(collection) < 0 || choice >= 2 + figures_.size()) return FormText(collection);
    CollectionFigure* shownIn = collection.Figure();
    // Looked up before the collection is removed, because afterwards the collection no longer
    // leads to the figure that may have to go.
    OrvekCollectionFigure* current = Owned(shownIn);

    if (choice < 2) { // Hidden or New Figure
        if (shownIn != nullptr) {
            shownIn->RemoveCollection(collection);
            DestroyIfEmpty(current);
        }
        if (choice == 1) {
            // The counter does not go down when a figure is destroyed, so a collection moved out
            // of a lone "Figure 1" lands in "Figure 2".
            ++figureCount_;
            MakeFigure("Figure " + std::to_string(figureCount_))
                .AddCollection(collection, collection.Title());
        }
        return FormText(collection);
    }

    OrvekCollectionFigure& target = *figures_[choice - 2];
    // Choosing the present figure must stop here; otherwise the collection would be taken out and
    // added again for nothing.
    if (shownIn == &target) return FormText(collection);
    if (shownIn != nullptr) shownIn->RemoveCollection(collection);
    // The target receives the collection before the figure it left goes.
    target.AddCollection(collection, collection.Title());
    DestroyIfEmpty(current);
    return FormText(collection);
}

// Writes the figure blocks first and then four lines per collection, in the order LoadSettingsText
// reads them. An empty result means that the commit succeeded; otherwise it is the file's error
// text.
std::string FigureArrangement::SaveSettings(const std::string& fileName) const {
    SafeTextFile file(fileName);
    file.WriteLine(FiguresSection);
    std::vector<std::string> lines;
    for (const auto& figure : figures_) {
        lines.clear();
        figure->SaveToSettingsFile(lines);
        for (const std::string& line : lines)
            file.WriteLine(line);
    }
    file.WriteLine(CollectionsSection);
    for (const OrvekCollection* collection : collections_) {
        const CollectionFigure* figure = collection->Figure();
        file.WriteLine("Title=" + collection->Title());
        file.WriteLine("Figure=" + (figure != nullptr ? figure->Title : std::string()));
        file.WriteLine("Color=" + std::to_string(collection->Color()));
        file.WriteLine("CSV=" + collection->CSVFile());
    }
    if (file.Commit()) return {};
    return file.Error();
}

FigureArrangement::LoadOutcome FigureArrangement::LoadSettingsFile(const std::string& fileName) {
    struct stat status {};
    // Only a missing file or path counts as not found; any other stat failure goes on to
    // ReadInputFile, which supplies the error text.
    if (::stat(fileName.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return {LoadOutcome::NotFound, "Settings file " + fileName + " not found!"};
    std::string content;
    const std::string error = ReadInputFile(fileName, SettingsFileLimit, "a settings file", content);
    if (!error.empty())
        return {LoadOutcome::ReadError, "Settings file " + fileName + " cannot be read: " + error};
    return LoadSettingsText(content, fileName);
}

FigureArrangement::LoadOutcome FigureArrangement::LoadSettingsText(const std::string& content,
                                                                   const std::string& fileName) {
    SettingsReader reader(content);
    // Tested before anything is destroyed, so a file of another kind leaves the present figures
    // alone. Past this point the old arrangement is gone, and an error keeps what had been read up
    // to then.
    if (reader.NextLine() != FiguresSection) return {LoadOutcome::InvalidFormat, "Invalid settings format"};

    DestroyAllFigures();
    try {
        // Every pass reads a title line and the 13 lines of its block; past the end a block's
        // first number fails, so a file without "[Collections]" stops there.
        // The figures kept are those within the pixel bound, also one read in part, so that
        // what they save loads again. The size counted is the one the window took.
        std::int64_t pixels = 0;
        const auto keptWithinBound = [&](OrvekCollectionFigure& figure) {
            const WindowGeometry place = figure.Form().Geometry();
            // Widened before multiplying: 50000 by 50000 is 2500000000, too much for 32 bits.
            // Negative sizes count as 0, so they cannot lower the total.
            pixels += std::int64_t{std::max(place.Width, 0)} * std::max(place.Height, 0);
            if (pixels <= FigurePixelLimit) return true;
            DestroyFigure(figure);
            return false;
        };
        for (std::string line = reader.NextLine(); line != CollectionsSection; line = reader.NextLine()) {
            const std::string at = "Line " + std::to_string(reader.LineNumber()) + ": ";
            if (figures_.size() >= FigureLimit)
                throw SettingsError(at + "more than " + std::to_string(FigureLimit) + " figures");
            OrvekCollectionFigure& figure = MakeFigure(SettingsValue(line));
            try {
                figure.ReadFromSettingsFile(reader);
            } catch (const SettingsError&) {
                // The result is ignored because the reading error is reported either way; the call
                // only decides whether the partly read figure stays.
                keptWithinBound(figure);
                throw;
            }
            if (!keptWithinBound(figure))
                throw SettingsError(at + "the figures cover more than " + std::to_string(FigurePixelLimit) +
                                    " pixels in all");
        }

        // The end is tested only before each group of four lines.
        while (!reader.AtEnd()) {
            OrvekCollection* collection = collections_.Find(Trimmed(reader.NextValue()));
            if (collection == nullptr) {
                // Skips the figure, colour and CSV lines of an unknown title, so that the next
                // pass starts on a title line again.
                for (int skipped = 0; skipped < 3; ++skipped)
                    reader.NextLine();
                continue;
            }
            const std::string figureTitle = Trimmed(reader.NextValue());
            // With equal titles the first figure takes the collection. Without a match the
            // collection keeps the state it has, but its colour and CSV name are still read and
            // set.
            const auto figure = std::find_if(figures_.begin(), figures_.end(),
                                             [&](const auto& f) { return f->Title == figureTitle; });
            // A collection named twice leaves the figure of its first entry (AddCollection
            // takes it out there); that figure stays, even when it is left empty.
            if (figure != figures_.end()) (*figure)->AddCollection(*collection, collection->Title());
            collection->SetColor(reader.NextInteger());
            // Can fail only during a run, when the new name starts a stream at once. The load then
            // ends here, with the earlier groups already applied.
            if (std::string problem = SetCSVFile(*collection, reader.NextFileName()); !problem.empty())
                return {LoadOutcome::ReadError, problem};
        }
    } catch (const SettingsError& error) {
        return {LoadOutcome::ConversionError, "Settings file " + fileName + ": " + error.what()};
    }
    return {};
}

// Checks the links from both ends, figure to collection and collection to figure, and returns the
// first mismatch as text, or an empty string if there is none.
std::string FigureArrangement::Inconsistency() const {
    for (const auto& figure : figures_) {
        for (const OrvekCollectionData* collection : figure->Collections()) {
            if (collection->Figure() != figure.get())
                return "figure \"" + figure->Title + "\" lists a collection that does not name it";
            if (collection->StatusBar() == nullptr)
                return "figure \"" + figure->Title + "\" lists a collection without a status line";
        }
    }
    for (const OrvekCollection* collection : collections_) {
        const CollectionFigure* shownIn = collection->Figure();
        if ((shownIn == nullptr) != (collection->StatusBar() == nullptr))
            return "collection \"" + collection->Title() +
                   "\" has a figure or a status line without the other";
        if (shownIn == nullptr) continue;
        const OrvekCollectionFigure* figure = Owned(shownIn);
        if (figure == nullptr)
            return "collection \"" + collection->Title() + "\" names a figure that is not in the list";
        const auto& listed = figure->Collections();
        // Counting, not just finding, also catches a collection listed twice by its figure.
        if (std::count(listed.begin(), listed.end(), collection) != 1)
            return "collection \"" + collection->Title() + "\" is not listed once by its figure";
    }
    return {};
}

// Sets running_ first, so that later name changes go straight to a stream. One collection's
// failure does not keep the others from starting; each problem becomes one entry in the result.
std::vector<std::string> FigureArrangement::BeginRun() {
    running_ = true;
    std::vector<std::string> problems;
    for (std::int32_t i = 0; i < collections_.Count(); ++i) {
        OrvekCollection& collection = collections_[i];
        collection.KeepWhatFiguresDraw();
        if (std::string problem = StreamCSVFile(collection); !problem.empty()) problems.push_back(problem);
    }
    return problems;
}

std::string FigureArrangement::SetCSVFile(OrvekCollection& collection, const std::string& name) {
    collection.SetCSVFile(name);
    return running_ ? StreamCSVFile(collection) : std::string();
}

// An empty result covers both a started stream and nothing to start.
std::string FigureArrangement::StreamCSVFile(OrvekCollection& collection) {
    // A file already streaming is put in place under whatever name the collection has at
    // the end.
    if (collection.Streaming() || collection.CSVFile().empty()) return {};
    std::string error;
    if (collection.StreamTo(collection.CSVFile(), collection.Title(), &error)) return {};
    return error.empty() ? "Error writing file " + collection.CSVFile() : error;
}

// Works on the first entry until the registry is empty, as each success removes it. The first
// failure returns at once: collections already written are released, the failed one is again
// first, and the figures remain, so another call resumes there.
std::string FigureArrangement::WriteCSVFilesAndRelease() {
    while (!collections_.Empty()) {
        OrvekCollection& collection = collections_[0];
        std::string error;
        // Written first: a collection whose file fails stays in the list with its observations.
        if (collection.Streaming()) {
            // The name may have changed since the stream began, so the destination is settled
            // here, just before finishing.
            if (collection.CSVFile().empty())
                collection.DropStream();
            else
                collection.RetargetStream(collection.CSVFile());
            if (!collection.FinishStream(&error))
                return error.empty() ? "Error writing file " + collection.CSVFile() : error;
        } else if (!collection.SaveToCSV(collection.CSVFile(), collection.Title(), &error)) {
            return error.empty() ? "Error writing file " + collection.CSVFile() : error;
        }
        collections_.Remove(collection);
        if (CollectionFigure* figure = collection.Figure()) figure->RemoveCollection(collection);
    }
    DestroyAllFigures();
    return {};
}

// Releases in the same order as WriteCSVFilesAndRelease but without its saving step, so no file
// error can stop it halfway.
void FigureArrangement::ReleaseWithoutCSVFiles() {
    while (!collections_.Empty()) {
        OrvekCollection& collection = collections_[0];
        collections_.Remove(collection);
        if (CollectionFigure* figure = collection.Figure()) figure->RemoveCollection(collection);
    }
    DestroyAllFigures();
}

} // namespace orvek
