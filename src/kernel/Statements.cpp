#include "kernel/Statements.h"

#include "kernel/CurrentKernel.h"
#include "kernel/Dispatcher.h"
#include "kernel/Host.h"
#include "kernel/ModelError.h"
#include "kernel/ProcessSwitch.h"
#include "kernel/Trace.h"

#include <cstdlib>

namespace orvek {
namespace {

// The current element, when the caller runs on its process stack.
OrvekProcessElement* CurrentProcessOrFatal(const char* error) {
    if (kernel != nullptr && kernel->discarding != nullptr) [[unlikely]]
        ProcessSwitch::RefuseIfDiscarded();
    if (!OnProcessStack() || kernel->status.CurrentElement == nullptr) CurrentHost().Fatal(error);
    return kernel->status.CurrentElement;
}

void TraceStatement(OrvekProcessElement* element, const char* text, double time = NoTime) {
    if (Tracing()) WriteElementTrace(ClockText12(Now()), element->Name, text, time);
}

[[noreturn]] void Unreachable() {
    // A finished process is unwound from its last statement, never continued.
    std::abort();
}

} // namespace

void Hold(double duration) {
    OrvekProcessElement* element = CurrentProcessOrFatal("Error(Hold): no current Element");
    RequireTimeIsANumber(duration, "Hold", *element);
    TraceStatement(element, "holds until", Now() + duration);
    SuspendCurrent(Suspension::Hold, duration);
}

void StandBy() {
    OrvekProcessElement* element = CurrentProcessOrFatal("Error(StandBy): no current Element");
    TraceStatement(element, "goes into StandBy");
    SuspendCurrent(Suspension::StandBy);
}

void Finish() {
    OrvekProcessElement* element = CurrentProcessOrFatal("Error(finish): no current Element");
    TraceStatement(element, " finished");
    SuspendCurrent(Suspension::Finish);
    Unreachable();
}

void FinishAndDestroy() {
    OrvekProcessElement* element = CurrentProcessOrFatal("Error(FinishAndDestroy): no current Element");
    TraceStatement(element, " finished and destroyed");
    SuspendCurrent(Suspension::FinishAndDestroy);
    Unreachable();
}

} // namespace orvek
