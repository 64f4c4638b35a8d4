// The ship lock in its window, run to the same simulated time with no figure shown and with
// each of the three collections shown live in a figure of its own (bar chart, line graph,
// histogram), as a user watching a run sees it. Prints the median wall time of each and the
// ratio of their speeds (events per second: both runs make the same events).
//
// Runs on whatever Qt platform is chosen (run.sh uses Xvfb when it is there, so that every
// repaint reaches a real X server); offscreen when there is no display.

#include <orvek/collections/CollectionList.h>
#include <orvek/collections/OrvekCollection.h>
#include <orvek/desktop/DesktopProgram.h>
#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/Kernel.h>
#include "../Median.h"
#include "collections/FigureArrangement.h"
#include "collections/OrvekCollectionFigure.h"
#include "figures/GraphicsForm.h"
#include "model/HalvoWindow.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using orvek::bench::Median;
using Clock = std::chrono::steady_clock;

// One run of the program to `until`; seconds from Start until the run has ended.
double RunSeconds(QApplication& application, double until, bool figures) {
    orvek::DesktopProgram program(application, halvo::HalvoModelAlone());
    program.Form().show();
    if (figures) {
        orvek::FigureArrangement& arrangement = program.CollectionsWindow().Arrangement();
        const orvek::FigureKind views[] = {orvek::FigureKind::Bar, orvek::FigureKind::Graph,
                                          orvek::FigureKind::Histogram};
        for (int i = 0; i < 3; ++i) {
            arrangement.ChooseForm(orvek::CollectionList()[i], 1); // a new figure
            orvek::OrvekCollectionFigure& figure = *arrangement.FigureList().back();
            figure.SetViewType(views[i]);
            if (views[i] == orvek::FigureKind::Histogram) figure.MakeHistograms();
            figure.DrawFigure();
        }
    }
    QApplication::processEvents();
    orvek::SetStopTime(until);
    const auto start = Clock::now();
    program.Form().GoStartSimulation();
    const std::chrono::duration<double> seconds = Clock::now() - start;
    if (orvek::Now() != until) {
        std::fprintf(stderr, "the run ended at %g, not at %g\n", orvek::Now(), until);
        std::exit(1);
    }
    return seconds.count();
}

} // namespace

int main(int argc, char** argv) {
    const double until = argc > 1 ? std::atof(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (!(until > 0) || runs <= 0) {
        std::fprintf(stderr, "usage: %s [simulated time per run] [runs]\n", argv[0]);
        return 2;
    }
    if (!orvek::DisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    std::vector<double> plain, shown;
    for (int run = 0; run < runs; ++run) {
        plain.push_back(RunSeconds(application, until, false));
        shown.push_back(RunSeconds(application, until, true));
    }
    const double plainSeconds = Median(plain), shownSeconds = Median(shown);
    std::printf("platform %s, ship lock to %g, median of %d runs\n",
                QApplication::platformName().toLocal8Bit().constData(), until, runs);
    std::printf("  no figure shown       %8.3f s\n", plainSeconds);
    std::printf("  three figures live    %8.3f s\n", shownSeconds);
    std::printf("  speed with figures    %8.1f %% of the speed without\n", 100 * plainSeconds / shownSeconds);
    return 0;
}
