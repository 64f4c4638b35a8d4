/*
 * Connects collections to a window: it lays out their histogram classes, hands out their
 * observations in drawing order and saves and loads its own settings. AddCollection and
 * RemoveCollection keep three things in step: collections_, the collection's pointers to this
 * figure and its status line, and the line in the window. A drawing pass starts with RestartDraw
 * set; NextObservation then fills DrawList and merges the collections by X until it returns null.
 * DrawList and each collection's DrawCursor hold the state of that pass.
 */
#include "collections/OrvekCollectionFigure.h"

#include <orvek/collections/OrvekCollectionData.h>
#include <orvek/kernel/TextFormat.h>
#include "collections/SettingsReader.h"

#include <algorithm>
#include <cctype>

namespace orvek {

OrvekCollectionFigure::OrvekCollectionFigure(std::string title, const FigureWindowFactory& makeWindow)
    : form_(makeWindow(*this)) {
    Title = std::move(title);
    form_->SetCaption(Title);
    form_->ShowInFront();
}

OrvekCollectionFigure::~OrvekCollectionFigure() {
    // The status lines go with the window.
    for (OrvekCollectionData* collection : collections_)
        collection->DetachFigure();
    collections_.clear();
    DrawList.clear();
    form_.reset();
}

void OrvekCollectionFigure::AddCollection(OrvekCollectionData& collection, const std::string& caption) {
    if (collection.Figure() == this) return;
    // A collection belongs to one figure at a time, so the previous one drops it and its status
    // line first.
    if (CollectionFigure* other = collection.Figure()) other->RemoveCollection(collection);
    collections_.push_back(&collection);
    // Attached before anything is drawn, as RefreshData does nothing without a status line.
    collection.AttachFigure(*this, form_->AddStatusLine(collection, caption));
    if (ViewType == FigureKind::Histogram) MakeHistograms();
    DrawFigure();
    collection.RefreshData();
    Repaint();
}

void OrvekCollectionFigure::RemoveCollection(OrvekCollectionData& collection) {
    const auto found = std::find(collections_.begin(), collections_.end(), &collection);
    if (found == collections_.end()) return;
    collections_.erase(found);
    // A drawing pass that goes on after this must not reach the removed collection.
    DrawList.erase(std::remove(DrawList.begin(), DrawList.end(), &collection), DrawList.end());
    // Fetched before DetachFigure, which sets the pointer to null.
    CollectionStatusLine* line = collection.StatusBar();
    collection.DetachFigure();
    if (line != nullptr) form_->RemoveStatusLine(*line);
    if (ViewType == FigureKind::Histogram) MakeHistograms();
}

void OrvekCollectionFigure::Repaint() {
    form_->Repaint();
}

void OrvekCollectionFigure::DrawFigure() {
    form_->DrawFigure();
}

FigureMapping OrvekCollectionFigure::Mapping() const {
    return {ViewType, MinX, MaxX, MinY, MaxY, form_->PlotArea()};
}

// Gives each collection Classes + 2 entries: one for values below MinY, the classes themselves,
// and one from the upper end on. With MinY 0, ClassWidth 10 and 3 classes the lower bounds are
// -Never, 0, 10, 20 and 30. Old counts are discarded and counted again, so this can be repeated
// after a change of axes or collections.
void OrvekCollectionFigure::MakeHistograms() {
    for (OrvekCollectionData* collection : collections_) {
        std::vector<THistogramClass>& classes = collection->ClassCounts;
        classes.clear();
        classes.push_back({-Never, 0, 0, collection->Color()});
        for (std::int32_t i = 0; i < Classes; ++i)
            classes.push_back({MinY + i * ClassWidth, 0, 0, collection->Color()});
        classes.push_back({MinY + Classes * ClassWidth, 0, 0, collection->Color()});
        CountClasses(*collection);
    }
}

void OrvekCollectionFigure::CountClasses(OrvekCollectionData& collection) const {
    std::vector<THistogramClass>& classes = collection.ClassCounts;
    if (classes.empty()) return;
    // With a negative number of classes the list still has its two outer entries.
    const std::int64_t highest =
        std::min<std::int64_t>(std::int64_t{Classes} + 1, static_cast<std::int64_t>(classes.size()) - 1);
    // Reduced points no longer stand for every value, so the counts come from the census, which
    // holds each value with its number of occurrences.
    if (collection.ObservationsReduced()) {
        collection.Census().ForEach([&](double value, std::int64_t count) {
            classes[static_cast<std::size_t>(ClassIndex(value, MinY, ClassWidth, 0, highest))].Count += count;
        });
        return;
    }
    for (const TObservation& o : collection.Observations())
        ++classes[static_cast<std::size_t>(ClassIndex(o.Y, MinY, ClassWidth, 0, highest))].Count;
}

// Orders by X, and at equal X puts the larger Y first: (5, 9) comes before (5, 3). Both cursors
// must point at an existing observation.
bool OrvekCollectionFigure::CompareNextObservations(const OrvekCollectionData* a, const OrvekCollectionData* b) {
    const TObservation& oa = a->Observations()[static_cast<std::size_t>(a->DrawCursor)];
    const TObservation& ob = b->Observations()[static_cast<std::size_t>(b->DrawCursor)];
    double d = oa.X - ob.X;
    if (d == 0) d = ob.Y - oa.Y;
    return d < 0;
}

// Returns the collection whose observation is next and points `observation` at it, or null for
// both at the end of the pass. The pointer refers into the collection's own list, so it must be
// used before that list changes.
OrvekCollectionData* OrvekCollectionFigure::NextObservation(const TObservation*& observation) {
    if (RestartDraw) {
        RestartDraw = false;
        DrawList.clear();
        for (OrvekCollectionData* collection : collections_) {
            const auto count = static_cast<std::int32_t>(collection->Observations().size());
            if (count == 0) continue;
            if (FValueAdded) {
                // Only the first collection starts at its newest observation.
                collection->DrawCursor = count - 1;
                FValueAdded = false;
                DrawList.push_back(collection);
            } else {
                collection->DrawCursor = collection->FirstAtOrAfter(MinX);
                // A collection with nothing at or after MinX stays out, since the sort reads the
                // observation at each cursor.
                if (collection->DrawCursor < count) DrawList.push_back(collection);
            }
        }
    }
    for (;;) {
        if (DrawList.empty()) {
            observation = nullptr;
            return nullptr;
        }
        // Sorted at every step because the last step moved one cursor on.
        std::sort(DrawList.begin(), DrawList.end(), CompareNextObservations);
        OrvekCollectionData* next = DrawList.front();
        const auto& observations = next->Observations();
        observation = &observations[static_cast<std::size_t>(next->DrawCursor)];
        ++next->DrawCursor;
        // `next` is still at the front here. It leaves the list when its points run out or it
        // passes MaxX; a point beyond MaxX is not returned, and the loop goes on with the other
        // collections.
        if (static_cast<std::size_t>(next->DrawCursor) >= observations.size() || observation->X > MaxX)
            DrawList.erase(DrawList.begin());
        if (observation->X <= MaxX) return next;
    }
}

// The order of these lines is part of the file format: ReadFromSettingsFile takes the values by
// position, from Top on. Reals are written with one decimal, so finer values are rounded.
void OrvekCollectionFigure::SaveToSettingsFile(std::vector<std::string>& lines) const {
    const WindowGeometry place = form_->Geometry();
    lines.push_back("Title=" + Title);
    lines.push_back("Top=" + std::to_string(place.Top));
    lines.push_back("Left=" + std::to_string(place.Left));
    lines.push_back("Height=" + std::to_string(place.Height));
    lines.push_back("Width=" + std::to_string(place.Width));
    lines.push_back("Type=" + ViewTypeToString(ViewType));
    lines.push_back("MinX=" + FormatFixed(MinX, 1));
    lines.push_back("MinY=" + FormatFixed(MinY, 1));
    lines.push_back("MaxX=" + FormatFixed(MaxX, 1));
    lines.push_back("MaxY=" + FormatFixed(MaxY, 1));
    lines.push_back("Range=" + FormatFixed(Range, 1));
    lines.push_back("Classes=" + std::to_string(Classes));
    lines.push_back("ClassWidth=" + FormatFixed(ClassWidth, 1));
    lines.push_back("HistogramView=" + std::to_string(HistogramView));
}

// Each value takes effect as soon as it is read, so when a later one throws, the earlier ones
// stay. The title is not read here.
void OrvekCollectionFigure::ReadFromSettingsFile(SettingsReader& reader) {
    WindowGeometry place = form_->Geometry();
    for (std::int32_t* value : {&place.Top, &place.Left, &place.Height, &place.Width}) {
        *value = reader.NextInteger();
        form_->SetGeometry(place);
    }
    ViewType = StringToViewType(Trimmed(reader.NextValue()));
    MinX = reader.NextReal();
    MinY = reader.NextReal();
    MaxX = reader.NextReal();
    MaxY = reader.NextReal();
    Range = reader.NextReal();
    const std::int32_t classes = reader.NextInteger();
    // Checked before it is stored, because MakeHistograms creates Classes + 2 entries for every
    // collection.
    if (!ValidClasses(classes))
        throw SettingsError("Line " + std::to_string(reader.LineNumber()) + ": " + std::to_string(classes) +
                            " is not a number of classes from 0 to " + std::to_string(MaxClasses));
    Classes = classes;
    ClassWidth = reader.NextReal();
    const std::int32_t view = reader.NextInteger();
    // Checked while still 32 bits wide: cast to 8 bits first, 256 would pass as 0.
    if (view < Discrete || view > Both)
        throw SettingsError("Line " + std::to_string(reader.LineNumber()) + ": " + std::to_string(view) +
                            " is not a histogram view (0, 1 or 2)");
    HistogramView = static_cast<std::uint8_t>(view);
}

std::string OrvekCollectionFigure::ViewTypeToString(FigureKind type) {
    switch (type) {
    case FigureKind::Bar: return "Bar";
    case FigureKind::Graph: return "Graph";
    case FigureKind::Histogram: return "Histogram";
    default: return "None";
    }
}

// Upper and lower case are equal here, and any unknown text gives None instead of an error. The
// cast to unsigned char is needed because toupper is undefined for negative values.
FigureKind OrvekCollectionFigure::StringToViewType(const std::string& text) {
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "BAR") return FigureKind::Bar;
    if (upper == "GRAPH") return FigureKind::Graph;
    if (upper == "HISTOGRAM") return FigureKind::Histogram;
    return FigureKind::None;
}

} // namespace orvek
