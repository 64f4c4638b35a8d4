#include "kernel/Dispatcher.h"

#include "kernel/Host.h"
#include "kernel/KernelState.h"
#include "kernel/ProcessSwitch.h"

#include <string>
#include <utility>

namespace orvek {

// The dispatcher runs on the stack of whoever called RunSimulation; every process runs on a
// fiber of its own and hands control back to the dispatcher whenever it suspends.
class Dispatcher {
public:
    static void Run();

private:
    static void ResumeCurrent(EventNotice* notice);
    static void RunProcess(OrvekProcessElement* element, boost::context::fiber process);
    static void DestroyFinishedElements();
    static void HandleBreakOrInterrupt(double nextTime);
    [[gnu::noinline]] static void InterruptRun(bool breakDue);
    static bool WaitUntilAllowed();
    static bool WaitForServer();
    static EventNotice* AnnounceNextEvent(EventNotice* chosen, std::uint64_t chosenSerial);
    static void AnnounceStopTime();
    static void EndRun();
};

namespace {

// A run with a server address asks the server before every event, while the link is open.
bool Coupled() {
    const ServerLink* link = InstalledServerLink();
    return !kernel->status.ServerAddress.empty() && link != nullptr && !link->Closed();
}

} // namespace

void KernelState::AnnounceNewEvent() {
    if (status.ServerAddress.empty() || status.CurrentElement != nullptr) return;
    if (status.RunState != rsInterrupted && status.RunState != rsRunning && status.RunState != rsStepping)
        return;
    ServerLink* link = InstalledServerLink();
    if (!link) return;
    const double next = set.FirstTimeNotice()->Time;
    link->SendNewEvent(next >= stopTime ? stopTime : next);
    nextEventAnnounced = true;
}

void SetContinueFlag() {
    kernel->continueFlag = true;
}

void StartSimulation() {
    RunSimulation();
}

void RunSimulation() {
    KernelState& k = *kernel;
    k.status.Clock = 0;
    if (!k.stepMode) k.status.RunState = rsRunning;
    k.status.Proceed = true;
    if (Coupled() && !InstalledServerLink()->Connected()) {
        k.status.PendingTrace = "Connection called";
        k.CallEventCallback();
        InstalledServerLink()->ConnectToServer();
    }
    Dispatcher::Run();
}

void Dispatcher::Run() {
    KernelState& k = *kernel;
    TOrvekStatus& status = k.status;
    for (;;) {
        if (status.RunState == rsIdle || status.RunState == rsEnded) return;
        status.CurrentElement = nullptr;
        DestroyFinishedElements();

        EventNotice* chosen = k.set.SelectNext(status.Clock);
        std::uint64_t chosenSerial = chosen->Serial;
        k.nextEventAnnounced = false;

        HandleBreakOrInterrupt(chosen->Time);
        if (status.RunState == rsStepping) status.Proceed = false;

        if (--k.yieldCountdown <= 0) {
            CurrentHost().ProcessMessages();
            k.yieldCountdown = k.yieldInterval;
            // A key pressed or a break time set just now takes effect before this event.
            HandleBreakOrInterrupt(chosen->Time);
        }
        if (!WaitUntilAllowed()) {
            // Nothing can ever let the run go on: end it at the current clock, as Quit would.
            k.stopTime = status.Clock;
            status.RunState = rsRunning;
        }
        if (status.RunState == rsEnded) return;
        if (std::exchange(k.nextEventAnnounced, false)) {
            chosen = k.set.FirstTimeNotice(); // the event the server was told of
            chosenSerial = chosen->Serial;
        }
        // The user interface may have changed the set while we waited; choose afresh then.
        if (!k.set.StillChosen(chosen, chosenSerial)) continue;

        if (chosen->Time < k.stopTime) {
            if (Coupled()) {
                chosen = AnnounceNextEvent(chosen, chosenSerial);
                if (chosen == nullptr) continue;
            }
            ResumeCurrent(chosen);
            continue;
        }
        if (Coupled() && status.Clock < k.stopTime) {
            AnnounceStopTime();
            continue; // the server may have moved the stop time, or events came in meanwhile
        }
        EndRun();
        return;
    }
}

void Dispatcher::HandleBreakOrInterrupt(double nextTime) {
    const KernelState& k = *kernel;
    const bool breakDue = k.breakTime != NoTime && nextTime >= k.breakTime;
    if (breakDue || k.interruptTime != NoTime) InterruptRun(breakDue);
}

void Dispatcher::InterruptRun(bool breakDue) {
    KernelState& k = *kernel;
    // An interrupt request is served first. The clock never goes back: a request or a break
    // time below the clock interrupts at the clock.
    const bool interrupt = k.interruptTime != NoTime;
    const double at = std::exchange(interrupt ? k.interruptTime : k.breakTime, NoTime);
    if (at > k.status.Clock) k.status.Clock = at;
    // A due break at or before the point where the run now stops has been reached by this
    // interrupt; kept, it would stop the run once more at the same point. A break further
    // ahead stays set and breaks there.
    if (interrupt && breakDue && k.breakTime <= k.status.Clock) k.breakTime = NoTime;
    k.status.RunState = rsInterrupted;
    k.CallEventCallback();
}

bool Dispatcher::WaitUntilAllowed() {
    TOrvekStatus& status = kernel->status;
    auto allowed = [&] {
        return status.Proceed &&
               (status.RunState == rsRunning || status.RunState == rsStepping || status.RunState == rsEnded);
    };
    while (!allowed())
        if (!CurrentHost().WaitForMessages()) return false;
    return true;
}

bool Dispatcher::WaitForServer() {
    kernel->continueFlag = false;
    while (!kernel->continueFlag) {
        if (InstalledServerLink() == nullptr || InstalledServerLink()->Closed()) return false;
        if (!CurrentHost().WaitForMessages()) return false;
    }
    return true;
}

// Asks the server's permission to activate `chosen`; returns the notice to activate then
// (another one when the chosen one went meanwhile), or nullptr to choose afresh.
EventNotice* Dispatcher::AnnounceNextEvent(EventNotice* chosen, std::uint64_t chosenSerial) {
    InstalledServerLink()->SendContinue(chosen->Time);
    if (!WaitForServer()) return nullptr;
    if (!std::exchange(kernel->nextEventAnnounced, false) && kernel->set.StillChosen(chosen, chosenSerial))
        return chosen;
    EventNotice* first = kernel->set.FirstTimeNotice();
    return kernel->set.IsTimeSentinel(first) ? nullptr : first;
}

// Nothing remains before the stop time: asks the server's permission to go on to it.
void Dispatcher::AnnounceStopTime() {
    InstalledServerLink()->SendContinue(kernel->stopTime);
    WaitForServer();
}

void Dispatcher::EndRun() {
    KernelState& k = *kernel;
    if (k.stopTime >= 0) k.status.Clock = k.stopTime;
    k.status.RunState = rsEnded;
    k.CallEventCallback();
}

void Dispatcher::DestroyFinishedElements() {
    std::vector<OrvekProcessElement*>& list = kernel->destroyList;
    while (!list.empty()) {
        OrvekProcessElement* element = list.front();
        list.erase(list.begin());
        delete element;
    }
}

void Dispatcher::ResumeCurrent(EventNotice* notice) {
    KernelState& k = *kernel;
    OrvekProcessElement* element = notice->Element;
    element->Status = esCurrent;
    k.status.CurrentElement = element;
    // Only time notices move the clock; a state notice runs at the current clock.
    if (notice->NoticeKind == EventNotice::OnTime && k.status.Clock != notice->Time)
        k.status.Clock = notice->Time;
    element->EventTime = Never;
    ++k.activations;

    k.status.Activating = true;
    k.CallEventCallback();
    k.status.Activating = false;

    k.set.Unlink(notice);
    boost::context::fiber process = notice->Stack.Take();
    k.set.Release(notice);
    if (!process) process = ProcessSwitch::NewProcess(element);
    RunProcess(element, std::move(process));
}

void Dispatcher::RunProcess(OrvekProcessElement* element, boost::context::fiber process) {
    KernelState& k = *kernel;
    ProcessSwitch::Run(process, element);
    switch (k.suspension) {
    case Suspension::Hold:
        element->resumePoint_ = OrvekProcessElement::ResumePoint::AfterHold;
        k.set.ScheduleOnTime(element, k.status.Clock + k.holdTime, k.status.Clock,
                             TSavedStack(std::move(process), element));
        k.AnnounceNewEvent();
        return;
    case Suspension::StandBy: {
        const bool keepPlace = element->resumePoint_ == OrvekProcessElement::ResumePoint::AfterStandBy;
        element->resumePoint_ = OrvekProcessElement::ResumePoint::AfterStandBy;
        k.set.ScheduleOnState(element, !keepPlace, k.status.Clock, TSavedStack(std::move(process), element));
        k.AnnounceNewEvent();
        return;
    }
    case Suspension::Returned:
        element->Status = esData;
        return;
    case Suspension::Finish:
        element->Status = esData;
        DiscardProcess(std::move(process), element);
        return;
    case Suspension::FinishAndDestroy:
        element->Status = esData;
        DiscardProcess(std::move(process), element);
        k.destroyList.push_back(element);
        return;
    case Suspension::Abandon:
        DiscardProcess(std::move(process), element);
        return;
    default:
        ProcessSwitch::ReportFailure(*element);
    }
}

} // namespace orvek
