// Saves pictures of a figure window for the documentation: two collections of ship waiting
// times (0 to 100 over the time 0 to 1000) in one figure, in the bar, graph and histogram
// views. Usage: figure-screenshots FOLDER (writes figure-bar.png, figure-graph.png and
// figure-histogram.png there).

#include <orvek/collections/OrvekCollectionData.h>
#include "collections/OrvekCollectionFigure.h"
#include "figures/CollectionForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

// Waiting times of ships at one side of a lock: each waits for the one before it, less the
// time between their arrivals, plus the lock's crossing, and never below 0 or above 100.
void WaitingTimes(orvek::OrvekCollectionData& data, unsigned seed, double meanGap, double meanCrossing) {
    std::mt19937 random(seed);
    std::exponential_distribution<double> gap(1 / meanGap), crossing(1 / meanCrossing);
    double time = 0, waiting = 0;
    for (;;) {
        time += gap(random);
        if (time > 1000) return;
        waiting = std::clamp(waiting + crossing(random) - gap(random), 0.0, 100.0);
        data.Collect(time, waiting);
    }
}

bool Save(orvek::TCollectionForm& form, const QDir& folder, const char* name) {
    QTest::qWait(50); // the frame timer brings the drawing to the screen
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!form.grab().save(path)) {
        std::fprintf(stderr, "figure-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: figure-screenshots FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    auto figure = std::make_unique<orvek::OrvekCollectionFigure>("Waiting times", orvek::FigureWindows());
    auto& form = dynamic_cast<orvek::TCollectionForm&>(figure->Form());
    const auto choose = [&](const char* item) {
        form.findChild<QAction*>(QString::fromLatin1(item))->trigger();
    };
    if (!QTest::qWaitForWindowExposed(&form))
        std::fprintf(stderr, "figure-screenshots: the window did not show\n");

    orvek::OrvekCollectionData left, right;
    left.SetColor(0x0000D0);  // red
    right.SetColor(0xC07000); // blue
    form.resize(660, 380);    // wide enough for the whole status lines
    choose("BarItem");
    figure->AddCollection(left, "Waiting time left");
    figure->AddCollection(right, "Waiting time right");
    WaitingTimes(left, 11, 5, 4.5);
    WaitingTimes(right, 29, 6, 5.7);

    bool saved = Save(form, folder, "figure-bar.png");
    choose("GraphItem");
    saved = Save(form, folder, "figure-graph.png") && saved;
    figure->Classes = 10; // a label under every class edge, as the axis rules place them
    figure->ClassWidth = 10;
    figure->HistogramView = orvek::Both;
    choose("HistogramItem");
    saved = Save(form, folder, "figure-histogram.png") && saved;

    figure->RemoveCollection(left);
    figure->RemoveCollection(right);
    return saved ? 0 : 1;
}
