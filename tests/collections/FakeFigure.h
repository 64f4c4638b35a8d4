#pragma once
// A figure and a status line that record what a collection asks of them, in one shared log,
// and whether each call came on a process stack.

#include <orvek/collections/CollectionFigure.h>
#include <orvek/collections/FigureMapping.h>
#include <orvek/collections/OrvekCollectionData.h>
#include <orvek/kernel/Dispatcher.h>

#include <map>
#include <string>
#include <vector>

namespace orvek::testing {

struct CallLog {
    std::vector<std::string> calls;
    bool anyOnProcessStack = false;
    void Add(const std::string& call) {
        calls.push_back(call);
        if (OnProcessStack()) anyOnProcessStack = true;
    }
};

class FakeStatusLine : public CollectionStatusLine {
public:
    explicit FakeStatusLine(CallLog& log) : log_(log) {}
    void SetPanelText(int panel, const std::string& text) override {
        panels[panel] = text;
        // One entry per RefreshData: it writes panels 2 to 6 in order.
        if (panel == OrvekCollectionData::CountPanel) log_.Add("RefreshData");
    }
    void RepaintNow() override { log_.Add("StatusRepaint"); }
    std::vector<std::string> Statistics() const {
        std::vector<std::string> texts;
        for (int panel = 2; panel <= 6; ++panel)
            texts.push_back(panels.count(panel) ? panels.at(panel) : "<unset>");
        return texts;
    }
    std::map<int, std::string> panels;

private:
    CallLog& log_;
};

class FakeFigure : public CollectionFigure {
public:
    explicit FakeFigure(CallLog& log) : log_(log) {}
    void RemoveCollection(OrvekCollectionData& collection) override {
        log_.Add("RemoveCollection");
        removed.push_back(&collection);
        collection.DetachFigure();
    }
    void SetFValueAdded() override { log_.Add("SetFValueAdded"); }
    void Repaint() override { log_.Add("Repaint"); }
    void DrawFigure() override { log_.Add("DrawFigure"); }
    FigureMapping Mapping() const override { return {ViewType, MinX, MaxX, MinY, 100, {}}; }
    std::vector<OrvekCollectionData*> removed;

private:
    CallLog& log_;
};

// The class list that a figure with `classes` classes from `minY` lays out for a collection.
inline std::vector<THistogramClass> HistogramClasses(int classes, double minY, double classWidth) {
    std::vector<THistogramClass> list{{-1.7E307, 0, 0, 0}};
    for (int i = 0; i < classes; ++i)
        list.push_back({minY + i * classWidth, 0, 0, 0});
    list.push_back({minY + classes * classWidth, 0, 0, 0});
    return list;
}

} // namespace orvek::testing
