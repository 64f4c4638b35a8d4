#include <orvek/library/EventCallback.h>

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/OrvekProcessElement.h>
#include <orvek/kernel/Trace.h>
#include <orvek/library/Library.h>
#include <orvek/library/MsgString.h>

#include <utility>

namespace orvek {
namespace {

std::string WithoutLeadingBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Draws a frame of the animation window, when one is shown, with the clock at `time`.
bool RefreshAnimation(RunWindow* runWindow, CallbackSettings& settings, double time) {
    if (runWindow == nullptr || !runWindow->AnimationShown()) return false;
    const std::string text = WithoutLeadingBlanks(ClockText12(time)) + " ";
    bool refreshed = false;
    settings.FrameTime = time;
    CallOnMainStack([&] { refreshed = runWindow->RefreshAnimation(text); });
    settings.FrameTime = NoTime;
    if (!refreshed) return false;
    settings.LastAnimationTime = time;
    settings.LastAnimationShown = settings.WallClock();
    settings.PendingAnimationTime = NoTime;
    return true;
}

// A run whose animation is watched waits for the pace of the speed slider before the event.
void PaceAnimation(RunWindow& runWindow, CallbackSettings& settings) {
    const double stopTime = GetStopTime(), interruptTime = GetInterruptTime();
    const int position = settings.Pacer.Position();
    const AnimationPacer::Seams seams{
        settings.WallClock, [&](double time) { return RefreshAnimation(&runWindow, settings, time); },
        [&](std::chrono::steady_clock::time_point until) {
            CallOnMainStack([&] { runWindow.WaitForFrame(until); });
        },
        // Interrupt, Quit, a server's new stop time or the slider moved end the wait at once.
        [&] {
            return Status().RunState == rsRunning && GetStopTime() == stopTime &&
                   GetInterruptTime() == interruptTime && runWindow.AnimationShown() &&
                   settings.Pacer.Position() == position;
        }};
    // A frame that did not come is drawn at the end of the run, if no other comes first.
    if (!settings.Pacer.BeforeEvent(Now(), settings.LastAnimationTime, settings.LastAnimationShown, seams) &&
        settings.LastAnimationTime != Now())
        settings.PendingAnimationTime = Now();
}

// Everything the callback may have to do for one event: kept out of PerEventCallback, whose
// quick test is all that most events of a batch run need.
[[gnu::noinline]] void ServeEvent(Library& library) {
    CallbackSettings& settings = library.callback;
    RunWindow* runWindow = library.runWindow;
    const TOrvekStatus& status = Status();
    const bool traceOn = Trace().TraceOn;
    if (status.PendingQuestion && settings.QuestionHandler) {
        const TQuestion question = std::move(*TakePendingQuestion());
        settings.LastQuestionNumber = question.Number;
        TMsgString reader(question.Body);
        settings.QuestionHandler(reader, question.Head);
    }
    if (!status.PendingMessage.empty() && settings.MessageHandler)
        settings.MessageHandler(TakePendingMessage());
    if (traceOn && !status.PendingTrace.empty()) WriteTraceLine(TakePendingTrace());
    if (status.Activating && traceOn)
        WriteTraceLine(WallTimeText() + "/" + ClockText12(Now()) + "  " + status.CurrentElement->Name +
                       " is current now");

    if (Now() - settings.LastStatusTime >= settings.StatusInterval) {
        settings.StatusPending = true;
        if (settings.TimeHandler) settings.TimeHandler();
        settings.LastStatusTime = Now();
    }
    // While the run goes on, a due time waits for the next display frame; where the run is
    // interrupted, steps or ends, the status bar shows the clock itself.
    const bool exact = status.RunState != rsRunning;
    if (settings.StatusPending || exact) {
        if (runWindow && runWindow->Visible()) {
            const auto wall = std::chrono::steady_clock::now();
            if (exact || wall - settings.LastStatusShown >= CallbackSettings::DisplayFrame) {
                const std::string text = "Time: " + WithoutLeadingBlanks(ClockText12(Now()));
                CallOnMainStack([&] { runWindow->ShowTime(text); });
                settings.LastStatusShown = wall;
                settings.StatusPending = false;
            }
        } else {
            settings.StatusPending = false;
        }
    }

    switch (status.RunState) {
    case rsInterrupted:
        WriteTraceLine(ClockText12(Now()) + " *** Interrupt ***");
        if (runWindow) {
            const bool breakCleared = GetBreakTime() == NoTime;
            CallOnMainStack([&] { runWindow->ShowInterrupted(breakCleared); });
        }
        RefreshAnimation(runWindow, settings, Now());
        break;
    case rsStepping:
        RefreshAnimation(runWindow, settings, Now());
        break;
    case rsRunning:
        if (runWindow && runWindow->AnimationShown() && settings.Pacer.Paced()) {
            PaceAnimation(*runWindow, settings);
        } else if (runWindow && runWindow->AnimationShown() &&
                   Now() - settings.LastAnimationTime > settings.AnimationInterval) {
            // A frame for the slider's interval, but never more than the screen can show.
            if (settings.WallClock() - settings.LastAnimationShown < CallbackSettings::DisplayFrame)
                settings.PendingAnimationTime = Now();
            else
                RefreshAnimation(runWindow, settings, Now());
        }
        break;
    case rsEnded:
        // The last frame due is drawn, even when it came too soon after the one before.
        if (settings.PendingAnimationTime != NoTime)
            RefreshAnimation(runWindow, settings, settings.PendingAnimationTime);
        break;
    default:
        break;
    }
}

} // namespace

double AnimationFrameTime() {
    const double frameTime = Callback().FrameTime;
    return frameTime != NoTime ? frameTime : Now();
}

CallbackSettings& Callback() {
    return CurrentLibrary("Callback").callback;
}

void InstallEventCallback(RunWindow* window) {
    Library& library = CurrentLibrary("InstallEventCallback");
    library.runWindow = window;
    library.callback = CallbackSettings();
    SetEventCallback(PerEventCallback);
}

void PerEventCallback() {
    Library& library = CurrentLibrary();
    const TOrvekStatus& status = Status();
    // A run without a window, trace or handlers has nothing to show or hand on.
    if (library.runWindow == nullptr && !Trace().TraceOn && status.RunState == rsRunning &&
        !status.PendingQuestion && status.PendingMessage.empty() && !library.callback.TimeHandler)
        return;
    ServeEvent(library);
}

} // namespace orvek
