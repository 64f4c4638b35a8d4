// The whole desktop program around the ship lock model: start-up, a run started from the
// menu, the window closed during the run, shut-down and the exit code; and the headless
// program run instead when there is no display.

#include "desktop/DesktopProgram.h"
#include "desktop/DesktopLibrary.h"
#include "desktop/OrvekForm.h"
#include "kernel/Kernel.h"
#include "model/HalvoUnit.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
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

    DesktopModel model;
    model.StartUp = [&] {
        halvo::HalvoStartUp();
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
        halvo::HalvoShutDown();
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

// The test program lives in tests/desktop of the build folder, halvo-batch in src/model.
int RunWithoutDisplay() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    char name[] = "halvo";
    char until[] = "--until";
    char value[] = "300";
    char* argv[] = {name, until, value, nullptr};
    DesktopModel model;
    model.HeadlessProgram = "../../src/model/halvo-batch";
    return RunDesktopProgram(3, argv, model);
}

TEST(DesktopProgram, WithoutADisplayItSaysSoAndRunsTheHeadlessProgramInstead) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(RunWithoutDisplay()), ::testing::ExitedWithCode(0),
                "no display .*running .*halvo-batch instead");
}

} // namespace
} // namespace orvek::testing
