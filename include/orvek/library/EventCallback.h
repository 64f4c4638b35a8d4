#pragma once
// The per-event callback that the library installs in the kernel: server questions and
// messages for the model's handlers, "is current now" lines, pending trace lines, the status-bar time, the
// interrupt notice and the animation refresh. What it shows goes to a RunWindow, so the callback stays
// Qt-free.

#include <orvek/kernel/KernelTypes.h>
#include <orvek/library/AnimationPacing.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace orvek {

class TMsgString;

// What the callback needs from the main window (the desktop window, or nothing headless).
class RunWindow {
public:
    virtual ~RunWindow() = default;
    virtual bool Visible() const = 0;
    virtual void ShowTime(const std::string& text) = 0;      // first status-bar panel
    virtual void ShowInterrupted(bool breakTimeCleared) = 0; // Resume on, Interrupt off; "Break: "
    // Whether an animation window is shown (read on every event: a flag, nothing drawn).
    virtual bool AnimationShown() const = 0;
    // Refreshes the animation window with this clock text when it exists and is visible;
    // false when there is none to refresh.
    virtual bool RefreshAnimation(const std::string& clockText) = 0;
    // Lets the user interface work until the wall time `until`, at most: a paced run waits
    // for its next animation frame here. Returning early is fine (the pace asks again).
    virtual void WaitForFrame(std::chrono::steady_clock::time_point until) = 0;
};

struct CallbackSettings {
    // A screen shows about 60 frames a second: while a run goes on, the status-bar time is
    // shown no more often than that. Wherever the run stops or waits, it shows the clock.
    static constexpr std::chrono::milliseconds DisplayFrame{16};

    double StatusInterval = 1.0; // least clock step between two status-bar times
    double LastStatusTime = 0.0;
    bool StatusPending = false; // a status-bar time is due but waits for the next frame
    std::chrono::steady_clock::time_point LastStatusShown{};
    double AnimationInterval = 0.0; // least clock step between two animation refreshes
    double LastAnimationTime = NoTime;
    std::chrono::steady_clock::time_point LastAnimationShown{}; // at most one frame per display frame
    double PendingAnimationTime = NoTime; // a due frame that waited for the display: drawn at the end
    // While the animation is shown, the run keeps the pace of the speed slider.
    AnimationPacer Pacer;
    double FrameTime = NoTime; // the model time of the frame being drawn
    // The wall clock of frames and pacing (a test counts frames against a clock of its own).
    std::function<std::chrono::steady_clock::time_point()> WallClock = [] {
        return std::chrono::steady_clock::now();
    };
    // A model's handler of server questions: it takes the question's fields off the reader in
    // order; `head` is the question's head.
    std::function<void(TMsgString& reader, const std::string& head)> QuestionHandler;
    std::int32_t LastQuestionNumber = 0;                    // of the last question handed to QuestionHandler
    std::function<void(const std::string&)> MessageHandler; // a model's handler of server messages
    std::function<void()> TimeHandler;                      // called with every status-bar time
};

CallbackSettings& Callback();

// The model time that the animation frame being drawn shows: the clock, or while a paced run
// waits for its display time to reach the next event, a time before it. A scene places what
// moves at this time.
double AnimationFrameTime();

// Installs the callback in the kernel, showing through `window` (not owned; may be null).
void InstallEventCallback(RunWindow* window);
void PerEventCallback();

} // namespace orvek
