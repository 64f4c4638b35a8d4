// The lifecycle operations of OrvekElement: one process starts, resumes, stops, cancels or
// interrupts another element. Each checks the element's status first; a status that does
// not allow the operation is a fatal model error.

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Statements.h>
#include <orvek/library/Library.h>
#include <orvek/library/OrvekElement.h>
#include "kernel/ModelError.h"

#include <cmath>
#include <limits>

namespace orvek {
namespace {

// A time just before the clock: ScheduleProcess puts the process at the end of the state list.
double BeforeNow() {
    return std::nextafter(Now(), -std::numeric_limits<double>::infinity());
}

} // namespace

void OrvekElement::WarnOfSelfInterrupt() const {
    bool& warned = CurrentLibrary().selfInterruptWarned;
    if (warned) return;
    warned = true;
    const std::string warning = ClockText() + " Warning: " + Name +
                                " interrupts itself, which does nothing; a process waits with Hold, StandBy "
                                "or Passivate (which another process ends with Resume)";
    CallOnMainStack([&] { CurrentHost().Warning(warning); });
}

void OrvekElement::Start(double time) {
    RequireTimeIsANumber(time, "StartProcess", *this);
    if (Status == esCurrent) ModelError(ModelErrorId::StartCurrent, {Name});
    if (Status > esPassive) ModelError(ModelErrorId::StartScheduled, {Name});
    if (Status == esClaiming || Status == esPassive) ModelError(ModelErrorId::StartPassive, {Name});
    TraceEvent("starts at", time);
    ScheduleProcess(time); // after Cancel, the kept process goes on where it stopped
}

void OrvekElement::Resume(double time) {
    RequireTimeIsANumber(time, "ResumeProcess", *this);
    if (Status == esCurrent) ModelError(ModelErrorId::ResumeCurrent, {Name});
    if (Status == esData || Status > esInterrupted) ModelError(ModelErrorId::ResumeNotPassive, {Name});
    if (time < Now()) ModelError(ModelErrorId::ResumeBeforeNow, {Name});
    if (Status == esInterrupted) {
        if (remainingTime_ == WasOnState) {
            // It waited for a condition: back to the state list when resumed now, otherwise it
            // looks at its condition again at `time`.
            ScheduleProcess(time > Now() ? time : BeforeNow());
        } else {
            // The rest of an interrupted hold, counted from `time`.
            if (remainingTime_ > 0 && time + remainingTime_ == time) [[unlikely]]
                TimeAbsorbed("ResumeProcess", *this, remainingTime_, time);
            ScheduleProcess(time + (remainingTime_ > 0 ? remainingTime_ : 0));
        }
        TraceEvent("resumes");
        remainingTime_ = NothingPending;
    } else {
        ScheduleProcess(time);
        TraceEvent("resumes at ", time);
    }
}

void OrvekElement::Stop() {
    remainingTime_ = NothingPending;
    if (CurrentElement() == this) Finish();
    if (Scheduled()) {
        TraceEvent(" finished");
        RemoveProcess(true);
    } else if (Status == esData) {
        ModelError(ModelErrorId::StopData, {Name});
    } else {
        // Passive, interrupted or claiming: its kept process is discarded, so that a later
        // Start begins the process afresh and no Resume can continue it.
        CancelResume();
    }
}

void OrvekElement::StopAndLeave() {
    if (!MadeWithNew()) ModelError(ModelErrorId::NotMadeWithNew, {"StopAndLeave", Name});
    if (CurrentElement() == this) FinishAndDestroy();
    if (Scheduled()) {
        TraceEvent(" finished");
        RemoveProcess(true);
    } else if (Status == esData) {
        ModelError(ModelErrorId::StopData, {Name});
    }
    delete this;
}

void OrvekElement::Cancel() {
    if (Status == esCurrent) ModelError(ModelErrorId::CancelCurrent, {Name});
    if (Status == esData || Status == esClaiming || Status == esCurrent)
        ModelError(ModelErrorId::CancelNotScheduled, {Name});
    if (Scheduled()) CancelProcess(); // the notice's saved process becomes the kept one
    Status = esData;
    remainingTime_ = NothingPending;
}

void OrvekElement::Interrupt() {
    if (Status <= esInterrupted) ModelError(ModelErrorId::InterruptNotScheduled, {Name});
    if (!Scheduled()) {
        // The current element interrupting itself: nothing happens. A process that means to
        // wait is told once what does that.
        WarnOfSelfInterrupt();
        return;
    }
    remainingTime_ = Status == esScheduledOnTime ? EventTime - Now() : WasOnState;
    InterruptProcess();
    TraceEvent(" interrupted");
}

void OrvekElement::Pause() {
    Interrupt();
}

} // namespace orvek
