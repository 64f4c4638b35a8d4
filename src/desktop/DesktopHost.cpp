#include "desktop/DesktopHost.h"

#include "kernel/Dispatcher.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace orvek {
namespace {

// How long a wait blocks at most before the dispatcher looks at its flags again.
constexpr int WakeUpMilliseconds = 50;

QWidget* BoxParent() {
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

[[noreturn]] void ShowFatalAndExit(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(text),
                        QMessageBox::Ok, BoxParent());
        box.exec();
    }
    FatalExit();
}

} // namespace

DesktopHost::DesktopHost(std::function<bool()> quitting)
    : quitting_(std::move(quitting)), wakeUp_(std::make_unique<QTimer>()) {
    wakeUp_->setSingleShot(true);
}

DesktopHost::~DesktopHost() = default;

void DesktopHost::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool DesktopHost::WaitForMessages() {
    if (quitting_ && quitting_()) return false;
    // The timer bounds the wait, so that a flag changed without an event is seen too.
    wakeUp_->start(WakeUpMilliseconds);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    wakeUp_->stop();
    return true;
}

void DesktopHost::Fatal(const std::string& text) {
    // A message box needs more stack than a process has and must not run nested in one.
    if (OnProcessStack()) CallOnMainStack([&] { ShowFatalAndExit(text); });
    ShowFatalAndExit(text);
}

void DesktopHost::Warning(const std::string& text) {
    auto show = [&] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            std::fprintf(stderr, "%s\n", text.c_str());
            return;
        }
        QMessageBox::warning(BoxParent(), QStringLiteral("Warning"), QString::fromStdString(text));
    };
    CallOnMainStack(show);
}

} // namespace orvek
