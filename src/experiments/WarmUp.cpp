/*
 * Wraps a callback in an element whose process runs it; StartWarmUp starts that element and hands
 * the caller its ownership.
 */
#include "experiments/WarmUp.h"

namespace orvek {

TWarmUp::TWarmUp(std::function<void()> reset)
    : OrvekElement("WarmUp", &TWarmUp::Process), reset_(std::move(reset)) {}

void TWarmUp::Process() {
    reset_();
}

std::unique_ptr<TWarmUp> StartWarmUp(double time, std::function<void()> reset) {
    auto warmUp = std::make_unique<TWarmUp>(std::move(reset));
    warmUp->Start(time);
    return warmUp;
}

} // namespace orvek
