// Plays the user of a desktop program of the guide: as soon as the main window is there,
// Start from the menu; when the run has ended, the run summary on standard output and the
// main window closed. It comes in as a Qt start-up function, so the program's main() stays
// exactly as the guide shows it.

#include <orvek/collections/RunSummary.h>
#include <orvek/desktop/DesktopLibrary.h>
#include <orvek/desktop/OrvekForm.h>
#include <orvek/kernel/Kernel.h>

#include <QAction>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void PlayTheUser() {
    auto* user = new QTimer(QCoreApplication::instance());
    QObject::connect(user, &QTimer::timeout, [user] {
        if (orvek::MainForm() == nullptr) return;
        if (orvek::GetRunState() == orvek::rsIdle) {
            orvek::MainForm()->findChild<QAction*>(QStringLiteral("StartItem"))->trigger();
        } else if (orvek::GetRunState() == orvek::rsEnded) {
            user->stop();
            std::fputs(orvek::RunSummaryTable().c_str(), stdout);
            std::fflush(stdout);
            orvek::MainForm()->close();
        }
    });
    user->start(0);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(PlayTheUser)
