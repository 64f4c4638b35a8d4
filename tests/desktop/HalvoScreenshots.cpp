// halvo-screenshots FOLDER: runs the ship lock model in its main window (offscreen when
// there is no display) and saves pictures of the window idle, running with trace on and
// interrupted by the space key, and of the element and queue views, as PNG files.

#include "desktop/DesktopLibrary.h"
#include "desktop/DesktopProgram.h"
#include "desktop/OrvekForm.h"
#include "kernel/Dispatcher.h"
#include "kernel/Kernel.h"
#include "model/HalvoUnit.h"

#include "views/ElementForm.h"
#include "views/QueueForm.h"
#include "views/Views.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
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

bool Save(QWidget& window, const QString& folder, const char* name) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    const bool saved = window.grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", path.toLocal8Bit().constData());
    return saved;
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
    DesktopProgram program(application, {halvo::HalvoStartUp, halvo::HalvoShutDown, "halvo-batch", ""});
    TOrvekForm* form = &program.Form();
    TViews& views = program.Views();
    SetModelCaption("halvo"); // the model's program, not this one
    form->show();
    QApplication::processEvents();

    bool ok = Save(*form, folder, "halvo-idle.png");
    std::vector<Shot> shots = {
        {[] { return Now() >= 400; }, [&] { ok &= Save(*form, folder, "halvo-running-trace.png"); }},
        {[] { return Now() >= 700; },
         [&] {
             QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
             QApplication::sendEvent(form, &space);
         }},
        {[] { return GetRunState() == rsInterrupted; },
         [&] {
             ok &= Save(*form, folder, "halvo-interrupted.png");
             form->CheckStatusBarMouseUp(Qt::LeftButton, 150);
             QApplication::processEvents();
             ok &= Save(*views.ElementForm(), folder, "halvo-elements.png");
             form->CheckStatusBarMouseUp(Qt::LeftButton, 250);
             QApplication::processEvents();
             ok &= Save(*views.QueueForm(), folder, "halvo-queues.png");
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
    return ok ? 0 : 1;
}

} // namespace
} // namespace orvek::testing

int main(int argc, char** argv) {
    return orvek::testing::TakeScreenshots(argc, argv);
}
