#pragma once
// The host of the desktop program: the dispatcher's message processing and waits run the
// Qt event loop, and model errors and warnings appear as message boxes.

#include "kernel/Host.h"

#include <functional>
#include <memory>

class QTimer;

namespace orvek {

class DesktopHost : public Host {
public:
    // `quitting` tells whether the program is ending, so that a wait that nothing can end
    // any more gives up instead of blocking forever.
    explicit DesktopHost(std::function<bool()> quitting);
    ~DesktopHost() override;

    void ProcessMessages() override;
    bool WaitForMessages() override;
    [[noreturn]] void Fatal(const std::string& text) override;
    void Warning(const std::string& text) override;

private:
    std::function<bool()> quitting_;
    std::unique_ptr<QTimer> wakeUp_;
};

} // namespace orvek
