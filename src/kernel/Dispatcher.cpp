#include "Dispatcher.h"

#include "Host.h"
#include "KernelState.h"
#include "StackPool.h"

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
    static void RunProcess(OrvekProcessElement* element, SavedStack process);
    static SavedStack NewProcess(OrvekProcessElement* element);
    static void CheckStack(OrvekProcessElement* element);
    static void DestroyFinishedElements();
    static void HandleBreakOrInterrupt(double nextTime);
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
    KernelState& k = *kernel;
    const bool breakDue = k.breakTime != NoTime && nextTime >= k.breakTime;
    if (!breakDue && k.interruptTime == NoTime) return;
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
    SavedStack process = std::move(notice->Stack);
    k.set.Release(notice);
    if (!process) process = NewProcess(element);
    RunProcess(element, std::move(process));
}

SavedStack Dispatcher::NewProcess(OrvekProcessElement* element) {
    element->stackPool_ = &StackPool::ForSize(element->StackSize());
    PooledStack stack(*element->stackPool_, element->stackTop_);
    return SavedStack(std::allocator_arg, stack, [element](SavedStack&& dispatcher) {
        kernel->dispatcherContext = std::move(dispatcher);
        // No exception may cross the switch: catch it here and report it on the dispatcher's stack.
        try {
            element->Process();
            kernel->suspension = Suspension::Returned;
        } catch (const boost::context::detail::forced_unwind&) {
            throw;
        } catch (...) {
            kernel->error = std::current_exception();
            kernel->suspension = Suspension::Failed;
        }
        return std::move(kernel->dispatcherContext);
    });
}

void Dispatcher::CheckStack(OrvekProcessElement* element) {
    if (element->stackPool_->RedZoneIntact(element->stackTop_)) return;
    CurrentHost().Fatal(ClockText12(Now()) + " Error: the process of " + element->Name +
                        " ran past the end of its stack of " + std::to_string(element->StackSize() / 1024) +
                        " KiB; give its class a larger StackSize()");
}

void Dispatcher::RunProcess(OrvekProcessElement* element, SavedStack process) {
    KernelState& k = *kernel;
    for (;;) {
        k.onProcessStack = true;
        process = std::move(process).resume();
        k.onProcessStack = false;
        CheckStack(element);

        switch (k.suspension) {
        case Suspension::MainStackCall:
            try {
                (*k.mainStackCall)();
            } catch (...) {
                k.error = std::current_exception(); // rethrown on the process stack
            }
            continue;
        case Suspension::Hold:
            element->resumePoint_ = OrvekProcessElement::ResumePoint::AfterHold;
            k.set.ScheduleOnTime(element, k.status.Clock + k.holdTime, k.status.Clock, std::move(process));
            k.AnnounceNewEvent();
            return;
        case Suspension::StandBy: {
            const bool keepPlace = element->resumePoint_ == OrvekProcessElement::ResumePoint::AfterStandBy;
            element->resumePoint_ = OrvekProcessElement::ResumePoint::AfterStandBy;
            k.set.ScheduleOnState(element, !keepPlace, k.status.Clock, std::move(process));
            k.AnnounceNewEvent();
            return;
        }
        case Suspension::Finish:
        case Suspension::Returned:
            element->Status = esData;
            return; // the process (if not ended) is unwound here
        case Suspension::FinishAndDestroy:
            element->Status = esData;
            process = SavedStack();
            k.destroyList.push_back(element);
            return;
        case Suspension::Abandon:
            return;
        case Suspension::Failed: {
            std::string what = "unknown exception";
            try {
                std::rethrow_exception(std::exchange(k.error, nullptr));
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            CurrentHost().Fatal(ClockText12(Now()) + " Error: the process of " + element->Name +
                                " ended with an exception: " + what);
        }
        }
    }
}

void SuspendCurrent(Suspension why, double holdTime) {
    KernelState& k = *kernel;
    k.suspension = why;
    k.holdTime = holdTime;
    k.dispatcherContext = std::move(k.dispatcherContext).resume();
}

void CallOnMainStack(const std::function<void()>& call) {
    if (!OnProcessStack()) {
        call();
        return;
    }
    KernelState& k = *kernel;
    k.mainStackCall = &call;
    SuspendCurrent(Suspension::MainStackCall);
    if (k.error) std::rethrow_exception(std::exchange(k.error, nullptr));
}

bool OnProcessStack() {
    return kernel != nullptr && kernel->onProcessStack;
}

} // namespace orvek
