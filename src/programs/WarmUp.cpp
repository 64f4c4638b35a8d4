/*
 * Wraps a callback in a simulation element: StartWarmUp builds and schedules it, and Process calls
 * the callback when run.
 */
#include "programs/WarmUp.h"

namespace orvek {

WarmUp::WarmUp(std::function<void()> reset)
    : OrvekElement("WarmUp", &WarmUp::Process), reset_(std::move(reset)) {}

void WarmUp::Process() {
    reset_();
}

std::unique_ptr<WarmUp> StartWarmUp(double time, std::function<void()> reset) {
    auto warmUp = std::make_unique<WarmUp>(std::move(reset));
    warmUp->Start(time);
    return warmUp;
}

} // namespace orvek
