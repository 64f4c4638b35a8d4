// The headless host: a model error ends the program with exit code 255 and keeps what the
// program had written to its files; trace lines without a pane go to standard output.

#include "KernelFixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvek::testing {
namespace {

using HeadlessHostDeathTest = KernelTest;

TEST_F(HeadlessHostDeathTest, ModelErrorKeepsTheTraceLinesBufferedInAFile) {
    const std::string path = ::testing::TempDir() + "orvek-fatal-trace.txt";
    // As halvo-batch's trace file: a buffered stream that nothing flushes before the error.
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    SetHost(nullptr);
    Trace().TraceOn = true;
    SetTracePane([file](const std::string& line) { std::fprintf(file, "%s\n", line.c_str()); });
    EXPECT_EXIT(
        {
            Scripted faulty("Faulty", [](Scripted&) {
                Hold(1);
                Hold(1);
                throw std::runtime_error("bad input");
            });
            faulty.ScheduleProcess(0);
            RunSimulation();
        },
        ::testing::ExitedWithCode(255),
        "        2.00 Error: the process of Faulty ended with an exception: bad input");
    std::fclose(file);
    std::ifstream written(path);
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_EQ(text.str(), "        0.00 Faulty holds until       1.00\n"
                          "        1.00 Faulty holds until       2.00\n");
    std::remove(path.c_str());
}

// Tracing switched on in a headless program that set no pane prints to standard output; a
// host with windows of its own, tracing off (even for the interrupt notice) and a pane of
// the program's own print nothing there.
TEST_F(KernelTest, TraceWithoutAPaneGoesToStandardOutputOnlyHeadless) {
    struct Case {
        const char* name;
        bool headless, traceOn, pane, interrupt;
        std::string printed;
    };
    const Case cases[] = {
        {"headless, tracing on", true, true, false, false,
         "        0.00 P holds until       5.00\n        5.00 P  finished\n"},
        {"headless, tracing off, an interrupt", true, false, false, true, ""},
        {"headless with a pane", true, true, true, false, ""},
        {"a host with windows", false, true, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestKernel fresh(host);
        if (c.headless) SetHost(nullptr);
        Trace().TraceOn = c.traceOn;
        std::vector<std::string> paneLines;
        if (c.pane) SetTracePane([&](const std::string& line) { paneLines.push_back(line); });
        if (c.interrupt) SetBreakTime(2);
        Scripted p("P", [](Scripted&) {
            Hold(5);
            Finish();
        });
        p.ScheduleProcess(0);
        ::testing::internal::CaptureStdout();
        RunSimulation();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(paneLines.size(), c.pane ? 2u : 0u);
    }
}

} // namespace
} // namespace orvek::testing
