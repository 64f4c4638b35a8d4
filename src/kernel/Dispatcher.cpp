#include <orvek/kernel/Dispatcher.h>

#include <orvek/kernel/Host.h>
#include <orvek/kernel/Temporarily.h>
#include "kernel/CurrentKernel.h"
#include "kernel/ModelError.h"
#include "kernel/ProcessSwitch.h"
#include "kernel/SuspendedProcess.h"

#include <string>
#include <utility>

namespace orvek {

// The dispatcher runs on the stack of whoever called RunSimulation; every process runs on a
// fiber of its own and hands control back to the dispatcher whenever it suspends. Dispatch
// keeps choosing (SelectNext), pacing (the user's messages and waits, the server's
// permission) and executing (ResumeCurrent, RunProcess) apart, and marks the steps of its
// rule by their numbers.
class Dispatcher {
public:
    static void Dispatch();

private:
    static void ResumeCurrent(TEventNotice* notice);
    static void RunProcess(OrvekProcessElement* element, boost::context::fiber process);
    static void DestroyFinishedElements();
    static void HandleBreakOrInterrupt(double nextTime);
    [[gnu::noinline]] static void InterruptRun(bool breakDue);
    static bool WaitUntilAllowed();
    static void EndRun();
};

void StartSimulation() {
    RequireKernel("StartSimulation");
    RunSimulation();
}

void RunSimulation() {
    KernelState& k = RequireKernel("RunSimulation");
    // A run after another one goes on from the clock (a warm-up, then the measurement): the
    // notices waiting and the statistics gathered so far stay valid.
    if (!k.stepMode) k.status.RunState = rsRunning;
    k.status.Proceed = true;
    k.pacing.ConnectIfNeeded();
    Dispatcher::Dispatch();
}

void Dispatcher::Dispatch() {
    KernelState& k = *kernel;
    TOrvekStatus& status = k.status;
    for (;;) {
        // 0. No run is going on: nothing to dispatch.
        if (status.RunState == rsIdle || status.RunState == rsEnded) return;
        // 1. and 2. No process is current; elements that finished with destruction go.
        status.CurrentElement = nullptr;
        DestroyFinishedElements();

        // 3. Choose the next notice.
        TEventNotice* chosen = k.set.SelectNext(status.Clock);
        std::uint64_t chosenSerial = chosen->Serial;
        k.pacing.ForgetAnnouncement();

        // 4. Break and interrupt requests; 5. in step mode every event waits for Next Step.
        HandleBreakOrInterrupt(chosen->Time);
        if (status.RunState == rsStepping) status.Proceed = false;

        // 6. The user interface processes its pending messages.
        if (--k.yieldCountdown <= 0) {
            Host& host = CurrentHost();
            host.ProcessMessages();
            k.yieldCountdown = host.EventsPerMessageRound();
            // A key pressed or a break time set just now takes effect before this event.
            HandleBreakOrInterrupt(chosen->Time);
        }
        // 7. Wait while interrupted or stepping.
        if (!WaitUntilAllowed()) {
            // Nothing can ever let the run go on: end it at the current clock, as Quit would.
            k.stopTime = status.Clock;
            status.RunState = rsRunning;
        }
        if (status.RunState == rsEnded) return;
        if (k.pacing.TakeAnnouncement()) {
            chosen = k.set.FirstTimeNotice(); // the event the server was told of
            chosenSerial = chosen->Serial;
        }
        // The user interface may have changed the set while we waited; choose afresh then.
        if (!k.set.StillChosen(chosen, chosenSerial)) continue;

        // 8. Activate the chosen notice, with the server's permission when coupled to one.
        // The time list's sentinel (never) is no event, even before a stop time above never.
        if (chosen->Time < k.stopTime && !k.set.IsTimeSentinel(chosen) && !k.pacing.GivenUp()) {
            if (TEventNotice* allowed = k.pacing.MayActivate(chosen, chosenSerial)) ResumeCurrent(allowed);
            continue;
        }
        // 9. Nothing remains before the stop time: the run ends (a server may move it on first).
        if (!k.pacing.MayEnd()) continue;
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
    if (k.status.RunState == rsInterrupted && k.interruptedBeforeActivation == k.activations) {
        // Still waiting at the interrupt of this very event (a key pressed in the round that
        // follows a due break): the request has been met.
        k.interruptTime = NoTime;
        if (k.breakTime != NoTime && k.breakTime <= k.status.Clock) k.breakTime = NoTime;
        return;
    }
    k.interruptedBeforeActivation = k.activations;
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

void Dispatcher::EndRun() {
    KernelState& k = *kernel;
    // A run ends at its stop time, whether or not events wait beyond it. A run without one
    // (the stop time never) ends when it has run out of events, and its clock stays at the
    // last event: at never, every time-weighted statistic brought up to date after the run
    // (a queue's average length) would be wiped out. The clock never goes back: a stop time
    // below it (set between two runs) ends the run at the clock.
    if (k.stopTime > k.status.Clock && k.stopTime < Never) k.status.Clock = k.stopTime;
    k.status.RunState = rsEnded;
    k.CallEventCallback();
    k.pacing.RunEnded();
}

void Dispatcher::DestroyFinishedElements() {
    std::vector<OrvekProcessElement*>& list = kernel->destroyList;
    while (!list.empty()) {
        OrvekProcessElement* element = list.front();
        list.erase(list.begin());
        delete element;
    }
}

void Dispatcher::ResumeCurrent(TEventNotice* notice) {
    KernelState& k = *kernel;
    OrvekProcessElement* element = notice->Element;
    element->Status = esCurrent;
    k.status.CurrentElement = element;
    // Only time notices move the clock, and only forward: a state notice, and a time notice
    // that a coordinating server's time has overtaken, run at the current clock.
    if (notice->NoticeKind == TEventNotice::OnTime && k.status.Clock < notice->Time)
        k.status.Clock = notice->Time;
    element->EventTime = Never;
    ++k.activations;

    {
        Temporarily activating(k.status.Activating, true);
        k.CallEventCallback();
    }

    k.set.Unlink(notice);
    boost::context::fiber process = SuspendedProcess::Take(notice->Stack);
    k.set.Release(notice);
    if (!process) process = ProcessSwitch::NewProcess(element);
    RunProcess(element, std::move(process));
}

void Dispatcher::RunProcess(OrvekProcessElement* element, boost::context::fiber process) {
    KernelState& k = *kernel;
    ProcessSwitch::Run(process, element);
    const Suspension why = k.handover.Why; // a discard below writes its own
    switch (why) {
    case Suspension::Hold: {
        const double until = k.status.Clock + k.handover.HoldTime;
        // A hold that does not move the clock would hold for ever in a loop of holds.
        if (until == k.status.Clock && k.handover.HoldTime > 0) [[unlikely]]
            TimeAbsorbed("Hold", *element, k.handover.HoldTime, k.status.Clock);
        element->resumePoint_ = OrvekProcessElement::ResumePoint::AfterHold;
        k.set.ScheduleOnTime(element, until, k.status.Clock, SuspendedProcess::Save(std::move(process), element));
        k.pacing.AnnounceNewEvent();
        return;
    }
    case Suspension::StandBy: {
        const bool keepPlace = element->resumePoint_ == OrvekProcessElement::ResumePoint::AfterStandBy;
        element->resumePoint_ = OrvekProcessElement::ResumePoint::AfterStandBy;
        k.set.ScheduleOnState(element, !keepPlace, k.status.Clock, SuspendedProcess::Save(std::move(process), element));
        k.pacing.AnnounceNewEvent();
        return;
    }
    case Suspension::Passivate:
        // No notice: the element keeps its process until a Resume schedules it again.
        element->resumePoint_ = OrvekProcessElement::ResumePoint::AfterPassivate;
        element->Status = esPassive;
        element->KeptStack = SuspendedProcess::Save(std::move(process), element);
        return;
    case Suspension::Returned: // the process has ended: nothing to discard
    case Suspension::Finish:
    case Suspension::FinishAndDestroy:
        element->Status = esData;
        DiscardProcess(std::move(process), element);
        if (why == Suspension::FinishAndDestroy) k.destroyList.push_back(element);
        return;
    case Suspension::Abandon:
        DiscardProcess(std::move(process), element);
        return;
    default:
        ProcessSwitch::ReportFailure(*element);
    }
}

} // namespace orvek
