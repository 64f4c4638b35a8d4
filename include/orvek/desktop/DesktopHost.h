#pragma once
// The host of the desktop program: the dispatcher's message processing and waits run the
// Qt event loop, and model errors and warnings appear as message boxes.

#include <orvek/kernel/Host.h>

#include <chrono>
#include <functional>
#include <memory>

namespace orvek {

class DesktopHost : public Host {
public:
    // The dispatcher asks for a round of message processing before every event; one costs
    // tens of microseconds even when nothing is pending, so a round runs only when this much
    // time has passed since the last (input still takes effect within a few milliseconds).
    // Even the clock is read only every ClockCheckEvents calls: an event takes 0.1 us.
    static constexpr std::chrono::microseconds MessageInterval{4000};
    static constexpr int ClockCheckEvents = 32;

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
    std::chrono::steady_clock::time_point lastRound_{};
    int uncheckedCalls_ = 0;
};

} // namespace orvek
