#pragma once
// The ship lock model built as the program builds it, with a trace captured per test.

#include "kernel/Dispatcher.h"
#include "kernel/Host.h"
#include "kernel/Kernel.h"
#include "kernel/Statements.h"
#include "kernel/Trace.h"
#include "library/ElementRegistries.h"
#include "library/EventCallback.h"
#include "model/HalvoUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvo::testing {

class ModelTest : public ::testing::Test {
protected:
    std::vector<std::string> trace;
    bool traceFromStart = false; // trace the building of the model too

    void SetUp() override {
        orvek::KernelStartUp();
        orvek::InstallEventCallback(nullptr);
        orvek::Trace() = orvek::TraceSettings();
        orvek::Trace().TraceOn = traceFromStart;
        orvek::SetWallTimeText([] { return std::string("WALL"); });
        orvek::SetTracePane([this](const std::string& line) { trace.push_back(line); });
        orvek::ElementRegistriesStartUp();
        HalvoStartUp();
    }
    void TearDown() override {
        HalvoShutDown();
        orvek::ElementRegistriesShutDown();
        orvek::KernelShutDown();
        orvek::SetTracePane(nullptr);
        orvek::SetWallTimeText(nullptr);
        orvek::Trace() = orvek::TraceSettings();
    }
    void RunUntil(double time) {
        orvek::SetStopTime(time);
        orvek::RunSimulation();
    }
    // The observed values of a collection, two decimals each.
    std::vector<std::string> Values(int collection) const {
        std::vector<std::string> values;
        for (const auto& o : Model().ModelCollections[static_cast<std::size_t>(collection)]->Observations())
            values.push_back(orvek::FormatFixed(o.Y, 2));
        return values;
    }
};

} // namespace halvo::testing
