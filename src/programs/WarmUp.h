#pragma once
// The end of a run's warm-up. A model starts empty and idle, unlike the steady state that a
// long run is meant to measure; its statistics are reset at the end of the warm-up so that
// the report holds only what follows.
//
//     auto warmUp = orvek::StartWarmUp(1000, [] { MyModelResetStatistics(); });
//
// `reset` is the model's own: it calls ResetStatistics of its queues and resources and
// ClearValues of its collections.

#include <orvek/library/OrvekElement.h>

#include <functional>
#include <memory>

namespace orvek {

class WarmUp : public OrvekElement {
public:
    explicit WarmUp(std::function<void()> reset);
    void Process() override;

private:
    std::function<void()> reset_;
};

// An element that calls `reset` at `time`, before whatever else happens at that time and
// is scheduled later (the kernel and the element registries must be started). Keep it until
// the model goes.
std::unique_ptr<WarmUp> StartWarmUp(double time, std::function<void()> reset);

} // namespace orvek
