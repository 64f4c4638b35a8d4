#pragma once
// A figure window that only records: its caption, its place, the status lines it carries
// (with their panel texts) and how often it was drawn. Windows made by one factory can share
// an event log, so that a test sees in which order figures received collections and closed.

#include <orvek/collections/CollectionFigure.h>
#include "collections/FigureWindow.h"
#include "collections/OrvekCollectionFigure.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvek::testing {

class RecordingStatusLine : public CollectionStatusLine {
public:
    explicit RecordingStatusLine(OrvekCollectionData& shown) : collection(&shown) {}
    void SetPanelText(int panel, const std::string& text) override { panels[panel] = text; }
    void RepaintNow() override { ++repaints; }

    OrvekCollectionData* collection;
    std::map<int, std::string> panels;
    int repaints = 0;
};

class RecordingWindow : public FigureWindow {
public:
    explicit RecordingWindow(std::vector<std::string>* log) : log_(log) {}
    ~RecordingWindow() override { Log("close"); }

    void SetCaption(const std::string& text) override { caption = text; }
    void ShowInFront() override { ++shownInFront; }

    CollectionStatusLine& AddStatusLine(OrvekCollectionData& collection, const std::string& text) override {
        statusLines.push_back(std::make_unique<RecordingStatusLine>(collection));
        statusLines.back()->panels[1] = text;
        Log("add " + text);
        return *statusLines.back();
    }
    void RemoveStatusLine(CollectionStatusLine& line) override {
        const auto found = std::find_if(statusLines.begin(), statusLines.end(),
                                        [&](const auto& kept) { return kept.get() == &line; });
        if (found == statusLines.end()) {
            Log("remove of an unknown status line");
            return;
        }
        Log("remove " + (*found)->panels[1]);
        statusLines.erase(found);
    }

    void DrawFigure() override { ++drawFigureCount; }
    void Repaint() override { ++repaintCount; }

    WindowGeometry Geometry() const override { return geometry; }
    void SetGeometry(const WindowGeometry& place) override { geometry = place; }

    // The status line of `collection`, or none.
    RecordingStatusLine* LineOf(const OrvekCollectionData& collection) const {
        for (const auto& line : statusLines)
            if (line->collection == &collection) return line.get();
        return nullptr;
    }

    std::string caption;
    int shownInFront = 0;
    std::vector<std::unique_ptr<RecordingStatusLine>> statusLines;
    int drawFigureCount = 0;
    int repaintCount = 0;
    WindowGeometry geometry;

private:
    void Log(const std::string& event) {
        if (log_ != nullptr) log_->push_back(caption + ": " + event);
    }

    std::vector<std::string>* log_;
};

// Makes recording windows; with `log`, they write their events there ("<caption>: add <line>",
// "<caption>: remove <line>", "<caption>: close").
inline FigureWindowFactory RecordingWindows(std::vector<std::string>* log = nullptr) {
    return [log](OrvekCollectionFigure&) { return std::make_unique<RecordingWindow>(log); };
}

inline RecordingWindow& WindowOf(const OrvekCollectionFigure& figure) {
    return static_cast<RecordingWindow&>(figure.Form());
}

} // namespace orvek::testing
