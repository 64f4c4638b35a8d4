#pragma once
// How fast a run goes while its animation is watched. The speed slider's position sets the
// model time shown per second of wall time: at 0 every advance of the clock gets a frame of
// its own, one per display frame; from 1 to 99 the pace grows tenfold every 18 steps (2 time
// units a second at the slider's first position, 10); at 100 the run goes as fast as it can
// and frames show where it stands. A paced run waits for its display time to reach each
// event, drawing frames of the time between, so that what moves between two events moves
// smoothly.

#include <chrono>
#include <functional>

namespace orvek {

class AnimationPacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int OneAdvancePerFrame = 0;
    static constexpr int Unpaced = 100;
    static constexpr int FirstPosition = 10; // where the slider stands when its window opens

    // Model time per second of wall time at `position` (1 ... 99).
    static double ModelTimePerSecond(int position);

    // What pacing needs of the program around it: the wall clock, a frame drawn showing a
    // model time (false: none was drawn, the window is gone), a wait of the user interface
    // until a wall time, and whether the run still goes on (an interrupt or quit during a
    // wait ends it).
    struct Seams {
        std::function<Clock::time_point()> now;
        std::function<bool(double time)> drawFrame;
        std::function<void(Clock::time_point until)> waitUntil;
        std::function<bool()> running;
    };

    void SetPosition(int position);
    int Position() const { return position_; }
    bool Paced() const { return position_ < Unpaced; }

    // Before the event at `clock`, the time of the last frame `lastFrameTime` and the wall
    // time it was drawn `lastFrameShown`: waits for the pace, drawing a frame per display
    // frame, and the frame of `clock` itself when a display frame has passed. False when
    // that frame is still due (the run stopped, or the display was not ready for it).
    bool BeforeEvent(double clock, double lastFrameTime, Clock::time_point lastFrameShown,
                     const Seams& seams);
    // The pace starts afresh from the next event (after an interrupt, a new slider position).
    void Restart() { anchored_ = false; }

private:
    int position_ = FirstPosition;
    bool anchored_ = false;
    double anchorTime_ = 0;
    Clock::time_point anchorWall_{};
};

} // namespace orvek
