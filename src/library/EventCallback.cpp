#include "library/EventCallback.h"

#include "kernel/Dispatcher.h"
#include "kernel/Kernel.h"
#include "kernel/OrvekProcessElement.h"
#include "kernel/Trace.h"
#include "library/Library.h"

namespace orvek {
namespace {

std::string WithoutLeadingBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

} // namespace

CallbackSettings& Callback() {
    return CurrentLibrary().callback;
}

void InstallEventCallback(RunWindow* window) {
    Library& library = CurrentLibrary();
    library.runWindow = window;
    library.callback = CallbackSettings();
    SetEventCallback(PerEventCallback);
}

void PerEventCallback() {
    Library& library = CurrentLibrary();
    CallbackSettings& settings = library.callback;
    RunWindow* runWindow = library.runWindow;
    TOrvekStatus& status = Status();
    const bool traceOn = Trace().TraceOn;
    if (!status.PendingMessage.empty() && settings.MessageHandler)
        settings.MessageHandler(TakePendingMessage());
    if (traceOn && !status.PendingTrace.empty()) WriteTraceLine(TakePendingTrace());
    if (status.Activating && traceOn)
        WriteTraceLine(WallTimeText() + "/" + ClockText12(Now()) + "  " + status.CurrentElement->Name +
                       " is current now");

    if (Now() - settings.LastStatusTime >= settings.StatusInterval) {
        if (runWindow && runWindow->Visible()) {
            const std::string text = "Time: " + WithoutLeadingBlanks(ClockText12(Now()));
            CallOnMainStack([&] { runWindow->ShowTime(text); });
        }
        if (settings.TimeHandler) settings.TimeHandler();
        settings.LastStatusTime = Now();
    }

    switch (status.RunState) {
    case rsInterrupted:
        WriteTraceLine(ClockText12(Now()) + " *** Interrupt ***");
        if (runWindow) {
            const bool breakCleared = GetBreakTime() == NoTime;
            CallOnMainStack([&] { runWindow->ShowInterrupted(breakCleared); });
        }
        break;
    case rsRunning:
        if (runWindow && Now() - settings.LastAnimationTime > settings.AnimationInterval) {
            const std::string text = WithoutLeadingBlanks(ClockText12(Now())) + " ";
            bool refreshed = false;
            CallOnMainStack([&] { refreshed = runWindow->RefreshAnimation(text); });
            if (refreshed) settings.LastAnimationTime = Now();
        }
        break;
    default:
        break;
    }
}

} // namespace orvek
