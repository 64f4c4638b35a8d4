// While the animation is watched, a run keeps the pace of the speed slider: frames and clock
// steps counted against a wall clock of the test's own, which only the waits move on.

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/library/EventCallback.h>
#include "LibraryFixture.h"

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace orvek::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The main window with an animation shown; waiting moves its wall clock on to the end of
// the wait, as a real wait would.
class PacedWindow : public RunWindow {
public:
    bool Visible() const override { return true; }
    void ShowTime(const std::string&) override {}
    void ShowInterrupted(bool) override {}
    bool AnimationShown() const override { return true; }
    bool RefreshAnimation(const std::string& clockText) override {
        frames.push_back({clockText, AnimationFrameTime(), wall});
        return true;
    }
    void WaitForFrame(Clock::time_point until) override {
        ++waits;
        if (until > wall) wall = until;
        if (onWait) onWait();
    }

    struct Frame {
        std::string text;
        double time; // what the scene was asked to show
        Clock::time_point wall;
    };
    Clock::time_point wall{std::chrono::hours(1)};
    std::vector<Frame> frames;
    int waits = 0;
    std::function<void()> onWait;
};

class AnimationPacing : public LibraryTest {
protected:
    AnimationPacing() {
        InstallEventCallback(&window);
        Callback().WallClock = [this] { return window.wall; };
    }
    ~AnimationPacing() override { InstallEventCallback(nullptr); }

    // A process that holds `step` `times` times, each time twice at one clock (two events).
    void Ticks(double step, int times) {
        Make<Actor>([=](Actor&) {
            for (int i = 0; i < times; ++i) {
                Hold(step);
                Hold(0);
            }
        })->Start(0);
    }
    double Seconds(Clock::time_point from) const {
        return std::chrono::duration<double>(window.wall - from).count();
    }

    PacedWindow window;
};

TEST_F(AnimationPacing, AtPositionZeroEachClockAdvanceGetsAFrameOfItsOwnOneDisplayFrameApart) {
    Callback().Pacer.SetPosition(0);
    Ticks(0.5, 20);
    const Clock::time_point start = window.wall;
    RunSimulation();
    ASSERT_EQ(window.frames.size(), 21u); // the clock at 0, 0.5, ..., 10
    for (std::size_t i = 0; i < window.frames.size(); ++i) {
        EXPECT_EQ(window.frames[i].time, 0.5 * static_cast<double>(i)) << "frame " << i;
        if (i > 0) {
            EXPECT_EQ(window.frames[i].wall - window.frames[i - 1].wall, CallbackSettings::DisplayFrame);
        }
    }
    EXPECT_EQ(window.frames.back().text, "10.00 ");
    EXPECT_NEAR(Seconds(start), 20 * 0.016, 1e-9);
}

struct PaceCase {
    int position;
    double timePerSecond;
};

class PacedPositions : public AnimationPacing, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(PacedPositions, ShowModelTimeAtTheSliderPaceOneFramePerDisplayFrame) {
    const PaceCase c = GetParam();
    EXPECT_NEAR(AnimationPacer::ModelTimePerSecond(c.position), c.timePerSecond, c.timePerSecond * 1e-9);
    Callback().Pacer.SetPosition(c.position);
    // Two seconds' worth of model time in ten clock steps, each much longer than a frame.
    const double step = c.timePerSecond * 0.2;
    const int steps = 10;
    Ticks(step, steps);
    const Clock::time_point start = window.wall;
    RunSimulation();
    // The run took the wall time its pace gives, to a display frame.
    const double total = Now();
    EXPECT_NEAR(total, step * steps, 1e-9);
    EXPECT_NEAR(Seconds(start), 2.0, 0.017);
    // One frame per display frame, each showing the time the pace has reached, in order:
    // the time between two events is drawn, not only the clock of each event.
    const double frames = Seconds(start) / 0.016;
    EXPECT_NEAR(static_cast<double>(window.frames.size()), frames, frames * 0.1 + 2);
    ASSERT_GE(window.frames.size(), 2u);
    for (std::size_t i = 1; i < window.frames.size(); ++i) {
        const auto& before = window.frames[i - 1];
        const auto& frame = window.frames[i];
        // The last one due is drawn when the run ends, however soon after the one before.
        if (i + 1 < window.frames.size()) {
            ASSERT_GE(frame.wall - before.wall, CallbackSettings::DisplayFrame) << "frame " << i;
        }
        ASSERT_GE(frame.time, before.time) << "frame " << i;
        const double expected = std::chrono::duration<double>(frame.wall - start).count() * c.timePerSecond;
        ASSERT_NEAR(frame.time, expected, c.timePerSecond * 0.017) << "frame " << i;
    }
    EXPECT_EQ(window.frames.back().time, total);
    EXPECT_EQ(window.frames.back().text,
              ClockText12(total).substr(ClockText12(total).find_first_not_of(' ')) + " ");
}

INSTANTIATE_TEST_SUITE_P(Slider, PacedPositions,
                         ::testing::Values(PaceCase{10, 2.0}, PaceCase{28, 20.0}, PaceCase{46, 200.0},
                                           PaceCase{1, 2.0 * std::pow(10.0, -0.5)}));

TEST_F(AnimationPacing, AtPosition100TheRunNeverWaits) {
    Callback().Pacer.SetPosition(100);
    Ticks(0.5, 20);
    RunSimulation();
    EXPECT_EQ(window.waits, 0);
    // Frames come no faster than the display's: the clock never moved, so the first and the
    // last due.
    EXPECT_EQ(window.frames.size(), 2u);
    EXPECT_EQ(window.frames.back().text, "10.00 ");
}

// Whatever the user does during a wait for a far event takes effect at once: an interrupt,
// or the slider moved to full speed.
struct WaitEndCase {
    const char* name;
    std::function<void()> during;
};

class WaitEnds : public AnimationPacing, public ::testing::WithParamInterface<WaitEndCase> {};

TEST_P(WaitEnds, AtOnceWhenTheUserActs) {
    Callback().Pacer.SetPosition(10); // 2 time units a second
    Ticks(100, 1);                    // an event 50 s away
    window.onWait = [this] {
        if (window.waits == 3) GetParam().during();
    };
    const Clock::time_point start = window.wall;
    RunSimulation();
    EXPECT_EQ(window.waits, 3);
    EXPECT_LT(Seconds(start), 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Acts, WaitEnds,
    ::testing::Values(WaitEndCase{"Interrupt", [] { InterruptSimulation(); }},
                      WaitEndCase{"FullSpeed", [] { Callback().Pacer.SetPosition(AnimationPacer::Unpaced); }},
                      WaitEndCase{"Quit", [] { SetStopTime(Now()); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvek::testing
