#pragma once
// A fresh kernel and fresh element registries per test, with the trace pane and the
// status-bar counts captured, and helpers for elements whose process is a script.

#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Statements.h>
#include <orvek/kernel/Trace.h>
#include <orvek/library/ElementRegistries.h>
#include <orvek/library/Library.h>
#include <orvek/library/OrvekElement.h>
#include <orvek/library/OrvekQueue.h>

#include "../support/WritableStatus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvek::testing {

// An element with the library's default process (like a ship of the lock model).
class Item : public OrvekElement {
public:
    explicit Item(const std::string& name = "Item") : OrvekElement(name, &Item::Process) {}
};

// An element whose process runs a script given by the test.
class Actor : public OrvekElement {
public:
    explicit Actor(std::function<void(Actor&)> script, const std::string& name = "Actor")
        : OrvekElement(name, &Actor::Process), script_(std::move(script)) {}
    void Process() override { script_(*this); }

private:
    std::function<void(Actor&)> script_;
};

// gtest matches death-test output with a regular expression; this one matches when the last
// line of the output is `text` exactly (a sanitizer may write notes of its own before it).
inline std::string Exactly(const std::string& text) {
    std::string pattern = "(^|\n)";
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "\n$";
}

class LibraryTest : public ::testing::Test {
protected:
    Kernel kernel;
    Library library;

    LibraryTest() {
        UsePane();
        SetElementCountSink([this](const std::string& text) { elementCountText = text; });
        SetQueueCountSink([this](const std::string& text) { queueCountText = text; });
        ElementRegistriesStartUp();
    }

    // Trace lines of the current kernel go to `lines`.
    void UsePane() {
        SetTracePane([this](const std::string& line) { lines.push_back(line); });
    }

    template <class T, class... Args> T* Make(Args&&... args) {
        auto element = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = element.get();
        elements.push_back(std::move(element));
        return raw;
    }

    OrvekQueue* MakeQueue(const std::string& name) {
        queues.push_back(std::make_unique<OrvekQueue>(name));
        return queues.back().get();
    }

    // Gives up ownership of an element that the run will delete (StopAndLeave, FinishAndDestroy).
    void Release(OrvekElement* element) {
        for (auto& owned : elements)
            if (owned.get() == element) owned.release();
        std::erase(elements, nullptr);
    }

    static void SetClock(double time) { orvek::testing::WritableStatus().Clock = time; }

    static void TraceOn() { Trace().TraceOn = true; }

    std::vector<std::string> lines;
    std::string elementCountText;
    std::string queueCountText;
    // Last, so that they go first: elements and queues before the library and the kernel.
    std::vector<std::unique_ptr<OrvekQueue>> queues;
    std::vector<std::unique_ptr<OrvekElement>> elements;
};

} // namespace orvek::testing
