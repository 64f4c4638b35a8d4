#pragma once
// Model errors: an element, queue or process statement used in a state that does not allow
// it. Every text is in the catalogue below, side by side; the host shows it, then the
// program ends with exit code 255 (Host::Fatal, then FatalExit). The run never goes on
// after one. Texts marked "clock" begin with the clock (ClockText12) and a blank.

#include <initializer_list>
#include <string>

namespace orvek {

class OrvekProcessElement;

enum class ModelErrorId {
    NoCurrentElement,       // "Error(%1): no current Element" (%1 the statement)
    TimeNotANumber,         // clock; "Error(%1): the time given for %2 is not a number"
    DestroyedWhileRunning,  // clock; "Error: %1 destroyed while its process runs; ..."
    StackSizeUnusable,      // clock; "Error: %1 asks for a stack of %2 bytes; ..."
    NoMemoryForStack,       // clock; "Error: no memory for a stack of %1 bytes for the process of %2"
    StackOverflow,          // clock; "Error: the process of %1 ran past the end of its stack of %2 KiB; ..."
    UnguardedStackOverflow, // clock; the same, for a stack without a guard page
    IgnoredDiscard,         // clock; "Error: the process of %1 went on after it was discarded: ..."
    ProcessException,       // clock; "Error: the process of %1 ended with an exception: %2"
    StartScheduled,         // clock; "Error(StartProcess): %1 already scheduled"
    StartPassive,           // clock; "Error(StartProcess): %1 passive or waiting"
    ResumeNotPassive,       // clock; "Error(ResumeProcess): %1 not passive"
    ResumeBeforeNow,        // clock; "Error(ResumeProcess): %1 resumes before now"
    StopData,               // "Error(Stop): State of %1 is DATA"
    CancelNotScheduled,     // "Error(Cancel): %1 is not scheduled or interrupted"
    InterruptNotScheduled,  // "Error(Interrupt): %1 is not scheduled or already interrupted"
    NotInQueueForTime,      // "Error(GetQueueTime): %1 is not in queue %2"
    RegistriesNotStarted,   // "Error(%1): the element and queue registries are not started ..."
    NilArgument,            // clock; "Error(%1): %2 is nil (queue %3)"
    BeforeCompNotInQueue,   // clock; "Error(AddBefore): BeforeComp %1 not in %2"
    AfterCompNotInQueue,    // clock; "Error(AddAfter): AfterComp %1 not in %2"
    CannotBeRemoved,        // clock; "Error(Remove): %1 cannot be removed  from %2"
    SuccessorNotInQueue,    // clock; "Error(Successor): %1 is not in %2"
    PredecessorNotInQueue,  // clock; "Error(Predecessor): %1 is not in %2"
    StreamNumber,           // "Error(NumberedStreamSeed): stream %1 is not between 1 and %2"
    StartCurrent,           // clock; StartScheduled for the current element, with what it does instead
    ResumeCurrent,          // clock; ResumeNotPassive for the current element, with what it does instead
    CancelCurrent,          // CancelNotScheduled for the current element, with what it does instead
    ResourceCapacity,       // "Error(Resource): %1 needs a capacity of at least 1, not %2"
    ReleaseNothingInUse,    // clock; "Error(Release): no unit of %1 is in use"
    ClaimantNoElement,      // clock; "Error(Acquire): %1 is no OrvekElement and cannot wait in %2"
    NotMadeWithNew,         // clock; "Error(%1): %2 was not made with new ..." (%1 the operation)
    DestroyedWhileUnwound,  // clock; "Error: %1 destroyed while its process was being unwound ..."
    WaitWhileUnwound,       // clock; "Error(%2): the process of %1 is being unwound ..." (%2 the statement)
    TimeAbsorbed,           // clock; "Error(%1): %2 is to wait %3 ..., which the clock cannot tell apart"
    SeedZero,               // "Error(%1): seed %2 ..." (%1 the distribution)
    ObservationNotFinite,   // clock; "Error(Collect): %1 is not a finite number (collection %2)"
    ReleaseNotHeld,         // clock; "Error(Release): %1 holds no unit of %2"
    NoKernel,               // "Error(%1): no simulation kernel ..." (%1 the call)
};

// Builds the text of `id` with %1, %2, ... replaced by `arguments` (the clock first where the
// catalogue says so), shows it from the dispatcher's stack, as every user-interface call
// must be, and ends the program.
[[noreturn]] void ModelError(ModelErrorId id, std::initializer_list<std::string> arguments);

// For the layers above the kernel: `call` needs a kernel, and without one it is the model
// error NoKernel naming the call. ClockFor answers the clock of the current kernel.
void RequireKernelFor(const char* call);
double ClockFor(const char* call);

// A wait of `duration` from `from` that a double clock cannot tell apart from `from`: a fatal
// model error naming `operation` and `element`.
[[noreturn]] void TimeAbsorbed(const char* operation, const OrvekProcessElement& element, double duration,
                               double from);

// A time that is not a number cannot be placed among the others: `operation` (as in
// "Error(Hold)") of `element` fails with a model error naming both.
[[noreturn]] void TimeIsNotANumber(const char* operation, const OrvekProcessElement& element);
inline void RequireTimeIsANumber(double time, const char* operation, const OrvekProcessElement& element) {
    if (time != time) [[unlikely]]
        TimeIsNotANumber(operation, element);
}

} // namespace orvek
