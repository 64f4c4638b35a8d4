#pragma once
// The Kernel: everything the simulation kernel holds while a program runs (status,
// sequencing set, run settings, the pace of a coordinating server, process switching), one
// object built by KernelStartUp and released by KernelShutDown. The free functions of the
// kernel's headers forward to the current one. Shared by the kernel's own source files only.

#include "kernel/Dispatcher.h"
#include "kernel/Kernel.h"
#include "kernel/SequencingSet.h"
#include "kernel/ServerPacing.h"

#include <exception>
#include <functional>
#include <vector>

namespace orvek {

// Why a process handed control back to the dispatcher.
enum class Suspension : unsigned char {
    Hold,
    StandBy,
    Finish,
    FinishAndDestroy,
    Abandon,        // leave the process without touching its status (the default Process)
    Returned,       // Process returned: treated as Finish
    Failed,         // an exception left Process
    MainStackCall,  // run a call on the dispatcher's stack, then continue the process
    Unwound,        // a discarded process has been unwound to its end
    StackOverflow,  // the process ran past the end of its stack
    IgnoredDiscard, // a discarded process went on instead of unwinding
};

// What crosses a process switch: why the process handed control back, and what goes with it.
struct Handover {
    Suspension Why = Suspension::Returned;
    double HoldTime = 0;                                  // Hold: the duration
    const std::function<void()>* MainStackCall = nullptr; // MainStackCall: the call
    std::exception_ptr Error;                             // Failed, or thrown by the call: the exception
};

struct Kernel {
    TOrvekStatus status;
    SequencingSet set;
    std::vector<OrvekProcessElement*> destroyList;
    double stopTime = Never;
    double breakTime = NoTime;
    double interruptTime = NoTime;
    bool stepMode = false;
    std::function<void()> eventCallback;
    int yieldInterval = 1;
    int yieldCountdown = 1;
    std::string modelName = "OrvekModel";
    std::uint64_t activations = 0;
    ServerPacing pacing;

    // Process switching.
    boost::context::fiber dispatcherContext; // while a process runs: where it hands control back
    bool onProcessStack = false;
    const StackBounds* runningStack = nullptr; // of the process that runs now (for the fault handler)
    OrvekProcessElement* discarding = nullptr; // whose process is being unwound
    bool unwindRequested = false;              // the resumed process is to throw ProcessDiscarded
    Handover handover;

    void CallEventCallback() {
        if (eventCallback) eventCallback();
    }
};

// The running kernel, or nullptr before start-up and after shut-down.
extern Kernel* kernel;

// The suspension statements' way into the dispatcher (on the process stack).
void SuspendCurrent(Suspension why, double holdTime = 0);

// The fault handler's way out of a process that ran past its stack: never returns.
[[noreturn]] void AbandonOverflowedProcess();

// Installs the handler that reports a process running into the guard page below its stack.
void InstallStackOverflowHandler();

} // namespace orvek
