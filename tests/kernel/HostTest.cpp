// The headless host: a model error ends the program with exit code 255 and keeps what the
// program had written to its files.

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

} // namespace
} // namespace orvek::testing
