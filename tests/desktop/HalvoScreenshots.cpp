// halvo-screenshots FOLDER: runs the ship lock model in its main window (offscreen when
// there is no display) and saves pictures of the window idle, running with trace on and
// interrupted by the space key, of the settings panel opened before the run, of the element
// and queue views, and of the collections window with two live figures (both waiting times
// in a line graph, the passing times in a histogram), and of the animation window with the
// lock busy, as PNG files.

#include <orvek/collections/CollectionList.h>
#include <orvek/collections/OrvekCollection.h>
#include <orvek/desktop/DesktopLibrary.h>
#include <orvek/desktop/DesktopProgram.h>
#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Kernel.h>
#include "collections/FigureArrangement.h"
#include "collections/OrvekCollectionFigure.h"
#include "desktop/OrvekAnimationForm.h"
#include "desktop/SettingsPanel.h"
#include "figures/GraphicsForm.h"
#include "model/HalvoScene.h"

#include <orvek/views/Views.h>
#include "views/ElementForm.h"
#include "views/QueueForm.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QSlider>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace orvek::testing {
namespace {

struct Shot {
    std::function<bool()> ready;
    std::function<void()> act;
};

// Lets the windows show what the run has reached: during a run they come to the screen once
// per display frame, so a picture waits for the next frames.
void Settle() {
    QEventLoop frames;
    QTimer::singleShot(50, &frames, &QEventLoop::quit);
    frames.exec();
}

// The model with its scene, as the halvo program runs it.
DesktopModel SceneModel() {
    const halvo::HalvoParts parts = halvo::MakeHalvoWithSceneParts();
    return {parts.StartUp, parts.ShutDown, "halvo-batch", ""};
}

bool Save(QWidget& window, const QString& folder, const char* name) {
    Settle();
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    const bool saved = window.grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", path.toLocal8Bit().constData());
    return saved;
}

// The main window idle, with its settings, running, interrupted, with the views, the figures
// and the collections window.
bool MainWindowShots(QApplication& application, const QString& folder) {
    DesktopProgram program(application,
                           SceneModel());
    TOrvekForm* form = &program.Form();
    ViewSet& views = program.Views();
    SetModelCaption("halvo"); // the model's program, not this one
    form->show();
    // The figures a user would set up: both waiting times in one line graph over the first
    // 2000 time units, the passing times as a histogram.
    FigureArrangement& arrangement = program.CollectionsWindow().Arrangement();
    arrangement.ChooseForm(CollectionList()[0], 1);
    arrangement.ChooseForm(CollectionList()[1], 2);
    arrangement.ChooseForm(CollectionList()[2], 1);
    CollectionList()[1].SetColor(0xC07000); // blue, in 0x00BBGGRR
    OrvekCollectionFigure& graph = *arrangement.FigureList()[0];
    graph.SetViewType(FigureKind::Graph);
    graph.MaxX = 2000;
    OrvekCollectionFigure& histogram = *arrangement.FigureList()[1];
    histogram.SetViewType(FigureKind::Histogram);
    histogram.HistogramView = Both;
    histogram.Classes = 16;
    histogram.ClassWidth = 5;
    histogram.MakeHistograms();
    QApplication::processEvents();

    bool ok = Save(*form, folder, "halvo-idle.png");
    form->SetTrace(true);
    form->Settings().GoEditTheSettings();
    ok &= Save(*form, folder, "halvo-settings.png");
    form->Settings().GoHideSettings();
    std::vector<Shot> shots = {
        {[] { return Now() >= 400; }, [&] { ok &= Save(*form, folder, "halvo-running-trace.png"); }},
        {[] { return Now() >= 1900; },
         [&] {
             QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
             QApplication::sendEvent(form, &space);
         }},
        {[] { return GetRunState() == rsInterrupted; },
         [&] {
             ok &= Save(*form, folder, "halvo-interrupted.png");
             form->CheckStatusBarMouseUp(Qt::LeftButton, form->StatusPanelLeft(1) + 50);
             QApplication::processEvents();
             ok &= Save(*views.ElementForm(), folder, "halvo-elements.png");
             form->CheckStatusBarMouseUp(Qt::LeftButton, form->StatusPanelLeft(2) + 50);
             QApplication::processEvents();
             ok &= Save(*views.QueueForm(), folder, "halvo-queues.png");
             auto* figures = dynamic_cast<QWidget*>(&graph.Form());
             figures->resize(660, 400);
             QApplication::processEvents();
             ok &= Save(*figures, folder, "halvo-figure-graph.png");
             auto* classes = dynamic_cast<QWidget*>(&histogram.Form());
             classes->resize(660, 360);
             QApplication::processEvents();
             ok &= Save(*classes, folder, "halvo-figure-histogram.png");
             program.CollectionsWindow().showNormal();
             QApplication::processEvents();
             ok &= Save(program.CollectionsWindow(), folder, "halvo-collections.png");
             form->findChild<QAction*>(QStringLiteral("QuitItem"))->trigger();
             form->findChild<QAction*>(QStringLiteral("ResumeItem"))->trigger();
         }},
    };
    std::size_t next = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (next < shots.size() && shots[next].ready()) shots[next++].act();
    });
    poll.start(0);

    form->SetTrace(true);
    form->GoStartSimulation();
    if (next < shots.size()) {
        std::fprintf(stderr, "the run ended before every picture was taken\n");
        ok = false;
    }
    return ok;
}

// The animation window of a program of its own (it places the main window beside itself),
// at a moment of the seeded run when one ship sails out past another still in the lock,
// with ships waiting on both sides: a break time stops the run there.
bool AnimationShot(QApplication& application, const QString& folder) {
    constexpr double moment = 4623.3;
    DesktopProgram program(application,
                           SceneModel());
    TOrvekForm& form = program.Form();
    form.show();
    form.ShowAnimation(true);
    form.AnimationForm()->resize(812, 574);
    form.AnimationForm()->TrackBar()->setValue(100); // to the moment as fast as it goes
    SetBreakTime(moment);
    bool ok = false, taken = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (taken || GetRunState() != rsInterrupted) return;
        taken = true;
        ok = Now() == moment && Save(*form.AnimationForm(), folder, "halvo-animation.png");
        form.findChild<QAction*>(QStringLiteral("QuitItem"))->trigger();
        form.findChild<QAction*>(QStringLiteral("ResumeItem"))->trigger();
    });
    poll.start(0);
    form.GoStartSimulation();
    if (!taken) std::fprintf(stderr, "the run ended before the animation's picture was taken\n");
    return ok;
}

int TakeScreenshots(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = MainWindowShots(application, folder);
    ok &= AnimationShot(application, folder);
    return ok ? 0 : 1;
}

} // namespace
} // namespace orvek::testing

int main(int argc, char** argv) {
    return orvek::testing::TakeScreenshots(argc, argv);
}
