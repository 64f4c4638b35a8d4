// The whole desktop program around the ship lock model: start-up, a run started from the
// menu, the window closed during the run, shut-down and the exit code; and the headless
// program run instead when there is no display.

#include <orvek/desktop/DesktopLibrary.h>
#include <orvek/desktop/DesktopProgram.h>
#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/Kernel.h>
#include "model/HalvoUnit.h"
#include "model/HalvoWindow.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace orvek::testing {
namespace {

TEST(DesktopProgram, ClosingTheWindowDuringARunEndsTheRunThenTheProgramWithExitCode0) {
    if (!DisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<std::string> order;
    double closedAt = -1;
    double endedAt = -1;
    TRunState endState = rsIdle;
    bool refused = false;
    QTimer* poll = nullptr;

    const halvo::HalvoParts parts = halvo::MakeHalvoParts();
    DesktopModel model;
    model.StartUp = [&] {
        parts.StartUp();
        order.push_back("model start-up, caption " + MainForm()->windowTitle().toStdString());
        // Plays the user once the message loop runs: Start, then close the window mid-run.
        poll = new QTimer(MainForm());
        QObject::connect(poll, &QTimer::timeout, [&] {
            if (GetRunState() == rsIdle) {
                MainForm()->findChild<QAction*>(QStringLiteral("StartItem"))->trigger();
            } else if (closedAt < 0 && Now() >= 500) {
                closedAt = Now();
                refused = !MainForm()->close();
                order.push_back("close");
            }
        });
        poll->start(0);
    };
    model.ShutDown = [&] {
        endedAt = Now();
        endState = GetRunState();
        order.push_back("model shut-down");
        parts.ShutDown();
    };
    char name[] = "halvo";
    char* argv[] = {name, nullptr};
    const int exitCode = RunDesktopProgram(1, argv, model);

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(refused); // the first close waits for the run to end
    EXPECT_EQ(endState, rsEnded);
    EXPECT_EQ(endedAt, closedAt);
    EXPECT_EQ(order, (std::vector<std::string>{"model start-up, caption V1.00.5 Orvek: desktop_program_tests",
                                               "close", "model shut-down"}));
    EXPECT_EQ(MainForm(), nullptr);
    EXPECT_FALSE(KernelStarted());
}

// The window shows one run: it takes its stop time from the command line and refuses what
// only halvo-batch can do, before any window opens.
struct WindowOptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<double> until;
    std::string error; // empty: accepted
};

class WindowOptionsTest : public ::testing::TestWithParam<WindowOptionsCase> {};

TEST_P(WindowOptionsTest, TheWindowHonoursUntilAndRefusesTheBatchOptions) {
    const WindowOptionsCase& c = GetParam();
    std::string error;
    const auto options = halvo::ParseWindowOptions(c.arguments, error);
    EXPECT_EQ(error, c.error);
    ASSERT_EQ(options.has_value(), c.error.empty());
    if (options) {
        EXPECT_EQ(options->until, c.until);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowOptionsTest,
    ::testing::Values(WindowOptionsCase{"None", {}, std::nullopt, ""},
                      WindowOptionsCase{"Until", {"--until", "1000"}, 1000.0, ""},
                      WindowOptionsCase{"UntilWithEquals", {"--until=250.5"}, 250.5, ""},
                      WindowOptionsCase{"Help", {"--help"}, std::nullopt, ""},
                      WindowOptionsCase{"NegativeUntil",
                                        {"--until", "-3"},
                                        std::nullopt,
                                        "--until needs a time of 0 or more, not \"-3\""},
                      WindowOptionsCase{"Trace",
                                        {"--until", "10", "--trace", "t.txt"},
                                        std::nullopt,
                                        "--trace is for halvo-batch: the window takes --until only"},
                      WindowOptionsCase{"CsvDir",
                                        {"--csv-dir=out"},
                                        std::nullopt,
                                        "--csv-dir is for halvo-batch: the window takes --until only"},
                      WindowOptionsCase{"Replications",
                                        {"--replications", "4"},
                                        std::nullopt,
                                        "--replications is for halvo-batch: the window takes --until only"},
                      WindowOptionsCase{"Stray", {"fast"}, std::nullopt, "unknown argument \"fast\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopProgram, ARunStartedFromTheMenuEndsAtTheCommandLinesStopTime) {
    if (!DisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    DesktopModel model = halvo::HalvoDesktopModel({1000.0});
    model.SettingsFile.clear();
    double endedAt = -1;
    TRunState endState = rsIdle;
    const auto startUp = model.StartUp;
    model.StartUp = [&] {
        startUp();
        // Start; once the run has ended by itself (or gone past its end), close the window.
        auto* poll = new QTimer(MainForm());
        QObject::connect(poll, &QTimer::timeout, [&] {
            if (GetRunState() == rsIdle)
                MainForm()->findChild<QAction*>(QStringLiteral("StartItem"))->trigger();
            else if (GetRunState() == rsEnded || Now() > 1000) {
                endState = GetRunState();
                MainForm()->close();
            }
        });
        poll->start(0);
    };
    const auto shutDown = model.ShutDown;
    model.ShutDown = [&] {
        endedAt = Now();
        shutDown();
    };
    char name[] = "halvo";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunDesktopProgram(1, argv, model), 0);
    EXPECT_EQ(endState, rsEnded);
    EXPECT_EQ(endedAt, 1000);
}

// Runs the program with `arguments` and DISPLAY set to `display` (unset when empty) and no
// other platform; its standard output goes to `output`. The test program lives in
// tests/desktop of the build folder, halvo-batch in src/model.
int RunWith(const char* display, std::vector<std::string> arguments, const std::string& output) {
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    if (*display)
        setenv("DISPLAY", display, 1);
    else
        unsetenv("DISPLAY");
    if (!std::freopen(output.c_str(), "w", stdout)) return 99;
    arguments.insert(arguments.begin(), "halvo");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    DesktopModel model;
    model.HeadlessProgram = "../../src/model/halvo-batch";
    return RunDesktopProgram(static_cast<int>(arguments.size()), argv.data(), model);
}

struct NoWindowCase {
    const char* name;
    const char* display;
    std::vector<std::string> arguments;
    const char* stderrPattern;
    std::vector<std::string> stdoutHas;
};

class NoWindow : public ::testing::TestWithParam<NoWindowCase> {};

TEST_P(NoWindow, TheHeadlessProgramAnswersAndSaysWhy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const NoWindowCase& c = GetParam();
    const std::string output = ::testing::TempDir() + "no-window-" + c.name + ".txt";
    EXPECT_EXIT(std::exit(RunWith(c.display, c.arguments, output)), ::testing::ExitedWithCode(0),
                c.stderrPattern);
    std::ifstream in(output);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& part : c.stdoutHas)
        EXPECT_NE(text.find(part), std::string::npos) << part << " not in:\n" << text;
    std::remove(output.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoWindow,
    ::testing::Values(
        NoWindowCase{"NoDisplaySet", "", {"--until", "300"}, "no display \\(DISPLAY and WAYLAND_DISPLAY are not set\\).*running .*halvo-batch instead", {"Passing time"}},
        // No X server listens there: the windowing library would end the program at once.
        NoWindowCase{"ADisplayThatIsNotThere", ":987", {"--until", "300"}, "the X display \":987\" cannot be reached.*running .*halvo-batch instead", {"Passing time"}},
        NoWindowCase{"Help", ":987", {"--help"}, "", {"Usage: halvo [options]", "Without a display it runs halvo-batch instead", "--until"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvek::testing
