#pragma once
// What a kernel holds: its status and run settings, the sequencing set, the pace of a
// coordinating server, the process switch's state, the host and the trace settings.
// Kernel-internal: the layers above reach it only through the calls of Kernel.h, and a
// model never sees it. The current one is `kernel` (CurrentKernel.h).

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Nested.h>
#include <orvek/kernel/Trace.h>
#include "kernel/ProcessExit.h"
#include "kernel/SequencingSet.h"
#include "kernel/ServerPacing.h"

#include <boost/context/fiber.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace orvek {

class OrvekProcessElement;

// Why a process handed control back to the dispatcher.
enum class Suspension : unsigned char {
    Hold,
    StandBy,
    Passivate,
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

// The statement that suspends for `why` (for messages).
const char* SuspensionName(Suspension why);

// What crosses a process switch: why the process handed control back, and what goes with it.
struct Handover {
    Suspension Why = Suspension::Returned;
    double HoldTime = 0;                                  // Hold: the duration
    const std::function<void()>* MainStackCall = nullptr; // MainStackCall: the call
    std::exception_ptr Error;                             // Failed, or thrown by the call: the exception
};

// Made and owned by a Kernel; the newest one is current until it goes (see Nested).
class KernelState : public Nested<KernelState> {
public:
    explicit KernelState(char decimalSeparator);
    // Releases every notice (suspended processes are unwound while this kernel is still current).
    ~KernelState();
    KernelState(const KernelState&) = delete;
    KernelState& operator=(const KernelState&) = delete;

    TOrvekStatus status;
    SequencingSet set;
    std::vector<OrvekProcessElement*> destroyList;
    double stopTime = Never;
    double breakTime = NoTime;
    double interruptTime = NoTime;
    bool stepMode = false;
    std::function<void()> eventCallback;
    int yieldCountdown = 1; // events until the host's next round of messages
    std::string modelName = "OrvekModel";
    std::uint64_t activations = 0;
    std::uint64_t interruptedBeforeActivation = UINT64_MAX; // the activation count at the last interrupt
    ServerPacing pacing{*this};
    bool greeted = false; // a coordinating server's greeting has come

    // Process switching.
    boost::context::fiber dispatcherContext; // while a process runs: where it hands control back
    bool onProcessStack = false;
    const StackBounds* runningStack = nullptr; // of the process that runs now (for the fault handler)
    OrvekProcessElement* discarding = nullptr; // whose process is being unwound
    bool unwindRequested = false;              // the resumed process is to throw ProcessDiscarded
    Handover handover;
    ExitRoutes exitRoutes; // how finishing processes may be left without unwinding

    // The program around the simulation.
    Host* host = nullptr; // not owned; the headless host when nullptr
    TraceSettings traceSettings;
    TraceSinks traceSinks;
    char decimalSeparator = '.';

    void CallEventCallback() {
        if (eventCallback) eventCallback();
    }

    // The current kernel lives in a plain pointer that the hot paths read (CurrentKernel.h).
    static KernelState*& CurrentSlot();
};

} // namespace orvek
