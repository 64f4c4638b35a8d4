#include <orvek/desktop/DesktopHost.h>

#include <orvek/kernel/Dispatcher.h>

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace orvek {
namespace {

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

DesktopHost::DesktopHost(std::function<bool()> quitting) : quitting_(std::move(quitting)) {}

DesktopHost::~DesktopHost() = default;

void DesktopHost::ProcessMessages() {
    if (++uncheckedCalls_ < ClockCheckEvents) return;
    uncheckedCalls_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastRound_ < MessageInterval) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    lastRound_ = std::chrono::steady_clock::now();
}

bool DesktopHost::WaitForMessages() {
    if (quitting_ && quitting_()) return false;
    // Every flag the dispatcher waits on is set by a message (a command, a key, the server's
    // socket), and this returns once one has been processed: no timer needs to wake it.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    lastRound_ = std::chrono::steady_clock::now();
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
