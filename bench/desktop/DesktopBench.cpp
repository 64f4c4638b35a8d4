// The ship lock in its main window against halvo-batch, run to the same simulated time side
// by side: with the trace off, and with the trace on (the window's trace pane against
// halvo-batch writing its trace to a file). Prints the median times, the events per second
// and their ratios, and how long input waited at most for a round of message processing
// during the window's runs (the longest gap between two rounds).
//
// Usage: orvek-desktop-bench HALVO_BATCH [simulated time per run] [runs] [off|on: one case only]
// Runs on whatever Qt platform is chosen (run.sh uses Xvfb when it is there, so that every
// repaint reaches a real X server); offscreen when there is no display.

#include <orvek/desktop/DesktopProgram.h>
#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/Kernel.h>
#include "../Median.h"
#include "model/HalvoWindow.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using orvek::bench::Median;
using Clock = std::chrono::steady_clock;

struct WindowRun {
    double seconds = 0;
    std::uint64_t events = 0;
    double longestGap = 0; // seconds between two rounds of message processing
};

WindowRun RunWindow(QApplication& application, double until, bool trace) {
    orvek::DesktopProgram program(application, halvo::HalvoModelAlone());
    program.Form().show();
    program.Form().SetTrace(trace);
    QApplication::processEvents();
    // A zero timer fires once per round of message processing.
    WindowRun run;
    Clock::time_point lastRound;
    QTimer rounds;
    QObject::connect(&rounds, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        if (lastRound != Clock::time_point{})
            run.longestGap = std::max(run.longestGap, std::chrono::duration<double>(now - lastRound).count());
        lastRound = now;
    });
    rounds.start(0);
    orvek::SetStopTime(until);
    const auto start = Clock::now();
    program.Form().GoStartSimulation();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.events = orvek::ActivationCount();
    if (orvek::Now() != until) {
        std::fprintf(stderr, "the window's run ended at %g, not at %g\n", orvek::Now(), until);
        std::exit(1);
    }
    return run;
}

double RunBatch(const std::string& batch, double until, bool trace) {
    char traceFile[] = "/tmp/orvek-desktop-bench-XXXXXX";
    const int fd = mkstemp(traceFile);
    if (fd < 0) std::exit(1);
    close(fd);
    const std::string command = "'" + batch + "' --quiet --until " + std::to_string(until) +
                                (trace ? std::string(" --trace ") + traceFile : "") + " >/dev/null";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    unlink(traceFile);
    if (status != 0) {
        std::fprintf(stderr, "%s failed\n", command.c_str());
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s HALVO_BATCH [simulated time per run] [runs] [off|on]\n", argv[0]);
        return 2;
    }
    const std::string batch = argv[1];
    const double until = argc > 2 ? std::atof(argv[2]) : 2000000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    if (!(until > 0) || runs <= 0) return 2;
    if (!orvek::DisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    std::printf("platform %s, ship lock to %g, median of %d runs\n",
                QApplication::platformName().toLocal8Bit().constData(), until, runs);
    std::printf("%-10s %12s %14s %12s %14s %7s %12s\n", "trace", "window s", "window ev/s", "batch s",
                "batch ev/s", "ratio", "longest gap");
    const std::string only = argc > 4 ? argv[4] : "";
    for (const bool trace : {false, true}) {
        if ((only == "off" && trace) || (only == "on" && !trace)) continue;
        std::vector<double> window, batchTimes, gaps;
        std::uint64_t events = 0;
        for (int run = 0; run < runs; ++run) {
            const WindowRun w = RunWindow(application, until, trace);
            window.push_back(w.seconds);
            gaps.push_back(w.longestGap);
            events = w.events;
            batchTimes.push_back(RunBatch(batch, until, trace));
        }
        const double w = Median(window), b = Median(batchTimes);
        std::printf("%-10s %12.3f %14.0f %12.3f %14.0f %6.1f%% %9.1f ms\n", trace ? "on (pane)" : "off", w,
                    events / w, b, events / b, 100 * b / w, 1000 * *std::max_element(gaps.begin(), gaps.end()));
    }
    return 0;
}
