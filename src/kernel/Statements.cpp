#include <orvek/kernel/Statements.h>

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/Trace.h>
#include "kernel/CurrentKernel.h"
#include "kernel/ModelError.h"
#include "kernel/ProcessSwitch.h"

#include <algorithm>
#include <cstdlib>

namespace orvek {
namespace {

// The current element, when the caller runs on its process stack.
OrvekProcessElement* CurrentProcessOrFatal(const char* statement) {
    KernelState& k = RequireKernel(statement);
    if (k.discarding != nullptr) [[unlikely]]
        ProcessSwitch::RefuseIfDiscarded(statement);
    if (!k.onProcessStack || k.status.CurrentElement == nullptr) [[unlikely]]
        ModelError(ModelErrorId::NoCurrentElement, {statement});
    return k.status.CurrentElement;
}

void TraceStatement(OrvekProcessElement* element, const char* text, double time = NoTime) {
    if (Tracing()) WriteElementTrace(ClockText12(Now()), element->Name, text, time);
}

[[noreturn]] void Unreachable() {
    // A finished process is left by a jump or unwound from its last statement, never continued.
    std::abort();
}

} // namespace

void Hold(double duration) {
    OrvekProcessElement* element = CurrentProcessOrFatal("Hold");
    RequireTimeIsANumber(duration, "Hold", *element);
    // A negative hold ends at the clock, which never goes back. (The time is worked out only
    // when traced: eagerly, it costs every hold.)
    if (Tracing()) [[unlikely]]
        WriteElementTrace(ClockText12(Now()), element->Name, "holds until",
                          std::max(Now(), Now() + duration));
    SuspendCurrent(Suspension::Hold, duration);
}

void StandBy() {
    OrvekProcessElement* element = CurrentProcessOrFatal("StandBy");
    TraceStatement(element, "goes into StandBy");
    SuspendCurrent(Suspension::StandBy);
}

void Passivate() {
    OrvekProcessElement* element = CurrentProcessOrFatal("Passivate");
    TraceStatement(element, "goes passive");
    SuspendCurrent(Suspension::Passivate);
}

void Finish() {
    OrvekProcessElement* element = CurrentProcessOrFatal("finish");
    TraceStatement(element, " finished");
    ProcessSwitch::EndWithoutUnwinding(element, Suspension::Finish);
    SuspendCurrent(Suspension::Finish);
    Unreachable();
}

void FinishAndDestroy() {
    OrvekProcessElement* element = CurrentProcessOrFatal("FinishAndDestroy");
    if (!element->MadeWithNew())
        ModelError(ModelErrorId::NotMadeWithNew, {"FinishAndDestroy", element->Name});
    TraceStatement(element, " finished and destroyed");
    ProcessSwitch::EndWithoutUnwinding(element, Suspension::FinishAndDestroy);
    SuspendCurrent(Suspension::FinishAndDestroy);
    Unreachable();
}

} // namespace orvek
