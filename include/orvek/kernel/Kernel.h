#pragma once
// The kernel: its status and run settings, the sequencing set, the pace of a coordinating
// server, the host and the trace settings, held by one Kernel object per program (built by
// KernelStartUp and released by KernelShutDown, or made directly, as a test does). The free
// functions below act on the current kernel. Everything runs on one thread.

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/KernelTypes.h>
#include <orvek/kernel/Nested.h>
#include <orvek/kernel/ServerTexts.h>
#include <orvek/kernel/Statements.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/kernel/Trace.h>
#include "kernel/ProcessExit.h"
#include "kernel/SequencingSet.h"
#include "kernel/ServerPacing.h"

#include <boost/context/fiber.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvek {

class OrvekProcessElement;

struct TOrvekStatus {
    TRunState RunState = rsIdle;
    bool Proceed = false; // the dispatcher may activate the next notice
    OrvekProcessElement* CurrentElement = nullptr;
    std::string ServerAddress;
    double Clock = 0;
    std::string PendingTrace;                 // a trace line left for the per-event callback
    std::string PendingMessage;               // the last server message left for the per-event callback
    std::optional<TQuestion> PendingQuestion; // a server question left for the per-event callback
    bool Activating = false;                  // the callback is called for a process about to become current
};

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

class Kernel : public Nested<Kernel> {
public:
    // A new kernel becomes the current one until it goes (see Nested).
    explicit Kernel(char decimalSeparator = '.');
    // Releases every notice (suspended processes are unwound while this kernel is still current).
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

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
    ServerPacing pacing;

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
    static Kernel*& CurrentSlot();
};

void KernelStartUp();
void KernelShutDown(); // releases every notice; suspended processes are unwound
bool KernelStarted();

TOrvekStatus& Status();

TRunState GetRunState();

void KeyInterrupt(char key); // a space requests an interrupt at the current clock
void SetBreakTime(double time);
double GetBreakTime();
double GetInterruptTime();
void SetStopTime(double time);
double GetStopTime();
void SetServerAddress(const std::string& address);
std::string GetServerAddress();
void SetModelName(const std::string& name);
const std::string& GetModelName();
void SetEventCallback(std::function<void()> callback);
void EventCallback(); // calls the per-event callback, if one is set
// Moves every time notice except those at the never time later by `by`.
void ShiftEventTimes(double by);
void StepModeOn();
void StepModeOff();
bool GetStepMode();
void NextStep();
void ResumeSimulation();
void InterruptSimulation();
std::string ClockText(); // the clock in 10 characters with 2 decimals
std::string TakePendingTrace();
std::string TakePendingMessage();
// The pending question, which is no longer pending afterwards (nothing when none is).
std::optional<TQuestion> TakePendingQuestion();

// Processes activated since start-up (for figures and benchmarks).
std::uint64_t ActivationCount();

} // namespace orvek
