#pragma once
// A fresh kernel per test case, a scriptable host, and small process elements.

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/OrvekProcessElement.h>
#include <orvek/kernel/Statements.h>
#include <orvek/kernel/Trace.h>

#include "../support/ScriptedElement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvek::testing {

// A host whose rounds of message processing are scripted by the test: `onRound` plays the
// user (press Next Step, Resume, Quit). A wait with no script ends the run.
class ScriptedHost : public Host {
public:
    std::function<void()> onRound;
    std::vector<std::string> warnings;
    int rounds = 0;
    int waits = 0;

    void ProcessMessages() override {
        ++rounds;
        if (onRound) onRound();
    }
    bool WaitForMessages() override {
        ++waits;
        if (!onRound || waits > 100000) return false;
        onRound();
        return true;
    }
    [[noreturn]] void Fatal(const std::string& text) override { HeadlessHost().Fatal(text); }
    void Warning(const std::string& text) override { warnings.push_back(text); }
};

// A kernel for a test: current while it lives, with `host` installed and a fixed wall time.
class TestKernel {
public:
    explicit TestKernel(Host& host) {
        SetHost(&host);
        SetWallTimeText([] { return std::string("WALL"); });
    }

private:
    Kernel kernel_;
};

class KernelTest : public ::testing::Test {
protected:
    ScriptedHost host;
    std::optional<TestKernel> kernel{std::in_place, host};
    std::vector<std::string> log;   // what the processes did, in order
    std::vector<std::string> lines; // trace lines, once TracePane() has been called

    // Tracing on, every trace line into `lines`.
    void TracePane() {
        Trace().TraceOn = true;
        SetTracePane([this](const std::string& line) { lines.push_back(line); });
    }

    // The end of the program: the kernel goes, and suspended processes are unwound.
    void ShutDown() { kernel.reset(); }
    // Records "<name>@<clock>" (clock with two decimals).
    void Note(const std::string& what) { log.push_back(what + "@" + FormatFixed(Now(), 2)); }

    // A process that notes itself once per activation and holds `hold` each time, `times` times.
    Scripted* Holder(const std::string& name, double hold, int times) {
        owned.push_back(std::make_unique<Scripted>(name, [this, name, hold, times](Scripted&) {
            for (int i = 0; i < times; ++i) {
                Note(name);
                Hold(hold);
            }
            Note(name + " ends");
        }));
        return owned.back().get();
    }
    std::vector<std::unique_ptr<Scripted>> owned;
};

} // namespace orvek::testing
