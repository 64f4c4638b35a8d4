// A desktop program built against Orvek::desktop: the walkers in the main window. With
// --walk it plays the user: Start from the menu, and when the run has ended, the summary on
// standard output and the window closed.

#include <orvek/desktop/DesktopLibrary.h>
#include <orvek/desktop/DesktopProgram.h>
#include <orvek/desktop/OrvekForm.h>
#include "Walkers.h"

#include <QAction>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool walk = argc > 1 && std::strcmp(argv[1], "--walk") == 0;
    orvek::DesktopModel model;
    model.StartUp = [walk] {
        walkers::StartUp();
        if (!walk) return;
        auto* user = new QTimer(orvek::MainForm());
        QObject::connect(user, &QTimer::timeout, [user] {
            if (orvek::GetRunState() == orvek::rsIdle) {
                orvek::MainForm()->findChild<QAction*>(QStringLiteral("StartItem"))->trigger();
            } else if (orvek::GetRunState() == orvek::rsEnded) {
                user->stop();
                std::printf("%s\n", walkers::Summary().c_str());
                std::fflush(stdout);
                orvek::MainForm()->close();
            }
        });
        user->start(0);
    };
    model.ShutDown = walkers::ShutDown;
    return orvek::RunDesktopProgram(walk ? 1 : argc, argv, model);
}
