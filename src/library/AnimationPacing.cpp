#include <orvek/library/AnimationPacing.h>

#include <orvek/kernel/KernelTypes.h>
#include <orvek/library/EventCallback.h>

#include <algorithm>
#include <cmath>

namespace orvek {

double AnimationPacer::ModelTimePerSecond(int position) {
    return 2.0 * std::pow(10.0, (std::clamp(position, 1, Unpaced - 1) - FirstPosition) / 18.0);
}

void AnimationPacer::SetPosition(int position) {
    position_ = std::clamp(position, 0, Unpaced);
    anchored_ = false;
}

bool AnimationPacer::BeforeEvent(double clock, double lastFrameTime, Clock::time_point lastFrameShown,
                                 const Seams& seams) {
    const auto frame = CallbackSettings::DisplayFrame;
    if (position_ == OneAdvancePerFrame) {
        // Events at one time share a frame; the next advance waits for the next display frame.
        if (clock == lastFrameTime) return true;
        if (seams.now() < lastFrameShown + frame) seams.waitUntil(lastFrameShown + frame);
        return seams.running() && seams.drawFrame(clock);
    }
    const double rate = ModelTimePerSecond(position_);
    auto wall = seams.now();
    const auto shownAt = [&](Clock::time_point at) {
        return anchorTime_ + rate * std::chrono::duration<double>(at - anchorWall_).count();
    };
    // A run that fell behind the pace (it is slower, or was interrupted) goes on from here,
    // not in a rush to catch up.
    const double slack = rate * std::chrono::duration<double>(frame).count();
    if (!anchored_ || shownAt(wall) > clock + slack) {
        anchored_ = true;
        anchorTime_ = lastFrameTime != NoTime && lastFrameTime <= clock && clock - lastFrameTime <= slack
                          ? lastFrameTime
                          : clock;
        anchorWall_ = wall;
    }
    Clock::time_point shown = lastFrameShown;
    while (shownAt(wall) < clock) {
        const auto due = anchorWall_ + std::chrono::ceil<Clock::duration>(
                                           std::chrono::duration<double>((clock - anchorTime_) / rate));
        if (wall >= shown + frame) {
            // The scene of the time between the last event and this one.
            if (!seams.drawFrame(shownAt(wall))) return false;
            shown = wall;
        }
        // Never a wait that ends where it begins: rounding must not stop the clock.
        seams.waitUntil(std::max(std::min(due, shown + frame), wall + Clock::duration(1)));
        if (!seams.running()) return false;
        wall = seams.now();
    }
    return wall >= shown + frame && seams.drawFrame(clock);
}

} // namespace orvek
