#pragma once
// The current kernel and the kernel's own ways into process switching (kernel-internal).

#include <orvek/kernel/OrvekProcessElement.h>
#include <orvek/kernel/Temporarily.h>
#include "kernel/KernelState.h"
#include "kernel/ProcessSwitch.h"
#include "kernel/StackPool.h"

namespace orvek {

// The current kernel, or nullptr before start-up and after shut-down.
extern KernelState* kernel;

// The model error of `call`, which needs a kernel, made while none exists.
[[noreturn, gnu::cold, gnu::noinline]] void NoKernel(const char* call);

// The current kernel for `call`, which needs one: without a kernel, a fatal model error.
// With one, a single well-predicted branch on the pointer the caller loads anyway.
inline KernelState& RequireKernel(const char* call) {
    if (kernel == nullptr) [[unlikely]]
        NoKernel(call);
    return *kernel;
}

// Throws ProcessDiscarded in a process that was resumed to be unwound.
[[noreturn, gnu::cold]] void UnwindDiscardedProcess();

// The suspension statements' way into the dispatcher (on the process stack). Inline: every
// call level between two switches costs a mispredicted return.
inline void SuspendCurrent(Suspension why, double holdTime = 0) {
    KernelState& k = *kernel;
    if (k.discarding != nullptr && why != Suspension::MainStackCall) [[unlikely]]
        ProcessSwitch::RefuseIfDiscarded(SuspensionName(why));
    k.handover.Why = why;
    k.handover.HoldTime = holdTime;
    k.dispatcherContext = std::move(k.dispatcherContext).resume();
    if (k.unwindRequested) [[unlikely]]
        UnwindDiscardedProcess();
}

// Inline for the same reason as SuspendCurrent: the dispatcher's side of the switch.
inline void ProcessSwitch::Run(boost::context::fiber& process, OrvekProcessElement* element) {
    KernelState& k = *kernel;
    for (;;) {
        // A process that discards another keeps its own way back to the dispatcher aside.
        boost::context::fiber callerWayBack = std::move(k.dispatcherContext);
        {
            Temporarily running(k.runningStack, &element->stack_);
            Temporarily onProcessStack(k.onProcessStack, true);
            process = std::move(process).resume();
        }
        k.dispatcherContext = std::move(callerWayBack);

        // An overflow the fault handler caught, or one that left its mark in the red zone
        // (looked at also when the process has ended: its neighbours' stacks are still there).
        if (k.handover.Why == Suspension::StackOverflow || !StackPool::RedZoneIntact(element->stack_)) {
            k.handover.Why = Suspension::StackOverflow;
            ReportFailure(*element);
        }
        if (k.handover.Why != Suspension::MainStackCall) return;
        const std::function<void()>* call = k.handover.MainStackCall;
        try {
            CallOnMainStack(*call); // from another process: one more hop down to the dispatcher
        } catch (...) {
            k.handover.Error = std::current_exception(); // rethrown on the process stack
        }
    }
}

// The fault handler's way out of a process that ran past its stack: never returns.
[[noreturn]] void AbandonOverflowedProcess();

// Installs the handler that reports a process running into the guard page below its stack.
void InstallStackOverflowHandler();

} // namespace orvek
