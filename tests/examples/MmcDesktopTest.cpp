// The M/M/c desktop program: a run started from the menu in the main window, and the
// program without a display, which runs mmc-batch with its options.

#include <orvek/desktop/DesktopLibrary.h>
#include <orvek/desktop/DesktopProgram.h>
#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/Kernel.h>
#include "mmc/MmcDesktopModel.h"
#include "mmc/MmcModel.h"

#include <orvek/library/Library.h>
#include <orvek/library/OrvekResource.h>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>

namespace mmc::testing {
namespace {

using namespace orvek;

TEST(MmcDesktop, ARunFromTheMenuServesCustomersUntilTheWindowCloses) {
    if (!DisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    MmcResults atEnd{};
    double endedAt = -1;
    DesktopModel model;
    std::unique_ptr<MmcModel> built;
    model.StartUp = [&] {
        built = std::make_unique<MmcModel>(MmcParameters{2.4, 1.0, 3, 2});
        // Plays the user once the message loop runs: Start, then close the window mid-run.
        auto* poll = new QTimer(MainForm());
        QObject::connect(poll, &QTimer::timeout, [] {
            if (GetRunState() == rsIdle)
                MainForm()->findChild<QAction*>(QStringLiteral("StartItem"))->trigger();
            else if (Now() >= 1000)
                MainForm()->close();
        });
        poll->start(0);
    };
    model.ShutDown = [&] {
        endedAt = Now();
        atEnd = built->Results();
        built.reset();
    };
    char name[] = "mmc";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunDesktopProgram(1, argv, model), 0);
    ASSERT_GE(endedAt, 1000);
    // About 2.4 customers a time unit, each served by one of the three servers.
    EXPECT_NEAR(static_cast<double>(atEnd.Served), 2.4 * endedAt, 5 * std::sqrt(2.4 * endedAt));
    EXPECT_GT(atEnd.Utilisation, 0.6);
    EXPECT_LT(atEnd.Utilisation, 1.0);
    EXPECT_FALSE(KernelStarted());
}

TEST(MmcDesktop, TheWindowsRunEndsAtItsStopTimeAndCountsFromTheEndOfTheWarmUp) {
    if (!DisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    BatchRun run;
    run.until = 3000;
    run.warmup = 1000;
    run.replication = 4;
    DesktopModel model = MmcDesktopModel(MmcParameters{}, run);
    std::int64_t served = -1;
    double endedAt = -1;
    const auto startUp = model.StartUp;
    model.StartUp = [&] {
        startUp();
        // Start; once the run has ended by itself (or gone past its end), close the window.
        auto* poll = new QTimer(MainForm());
        QObject::connect(poll, &QTimer::timeout, [] {
            if (GetRunState() == rsIdle)
                MainForm()->findChild<QAction*>(QStringLiteral("StartItem"))->trigger();
            else if (GetRunState() == rsEnded || Now() > 3000)
                MainForm()->close();
        });
        poll->start(0);
    };
    const auto shutDown = model.ShutDown;
    model.ShutDown = [&] {
        endedAt = Now();
        // The model's servers, as the library holds them.
        served = CurrentLibrary().resources.at(0)->Acquisitions();
        shutDown();
    };
    char name[] = "mmc";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunDesktopProgram(1, argv, model), 0);
    EXPECT_EQ(endedAt, 3000);
    // The 2000 time units after the warm-up: about 2.4 customers each.
    EXPECT_NEAR(static_cast<double>(served), 2.4 * 2000, 5 * std::sqrt(2.4 * 2000));
}

// The program itself, with no display: it says why and runs mmc-batch with the same options.
int RunWithoutDisplay(const std::string& arguments, std::string& output) {
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" MMC_DESKTOP "' " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MmcDesktop, WithoutADisplayRunsTheHeadlessProgramWithItsOptions) {
    std::string output;
    EXPECT_EQ(RunWithoutDisplay("--until 2000 --servers 2 --arrival-rate 1", output), 0) << output;
    EXPECT_NE(output.find("running"), std::string::npos) << output;
    EXPECT_NE(output.find("M/M/c queue: 2 servers, arrival rate 1"), std::string::npos) << output;
    EXPECT_NE(output.find("Erlang C"), std::string::npos) << output;

    std::string refused;
    EXPECT_EQ(RunWithoutDisplay("--servers 2 --arrival-rate 2", refused), 2) << refused;
    EXPECT_NE(refused.find("mmc: the arrival rate 2 must be below"), std::string::npos) << refused;
}

} // namespace
} // namespace mmc::testing
