#pragma once
// The ship lock model built as the program builds it, with a trace captured per test.

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Statements.h>
#include <orvek/kernel/Trace.h>
#include <orvek/library/HeadlessProgram.h>
#include "model/HalvoUnit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace halvo::testing {

class ModelTest : public ::testing::Test {
protected:
    std::vector<std::string> trace;
    bool traceFromStart = false; // trace the building of the model too
    std::optional<orvek::HeadlessProgram> program;
    HalvoParts parts = MakeHalvoParts();

    HalvoModel& Model() const { return parts.Model(); }

    // Builds the program with the model (after the test has chosen traceFromStart).
    void SetUp() override {
        program.emplace(orvek::HeadlessModel{[this] {
                                                 orvek::Trace().TraceOn = traceFromStart;
                                                 orvek::SetWallTimeText([] { return std::string("WALL"); });
                                                 orvek::SetTracePane([this](const std::string& line) {
                                                     trace.push_back(line);
                                                 });
                                                 parts.StartUp();
                                             },
                                             parts.ShutDown});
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
