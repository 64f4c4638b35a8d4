#pragma once
// The kernel as the layers above it and a model see it: the kernel object a program owns,
// its status, and the calls that set and read its run settings. They act on the current
// kernel; a call that needs one while none exists is a fatal model error. Everything runs
// on one thread.

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/KernelTypes.h>
#include <orvek/kernel/ServerTexts.h>
#include <orvek/kernel/Statements.h>
#include <orvek/kernel/Temporarily.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/kernel/Trace.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

class KernelState;

// A simulation kernel: its clock, its sequencing set and its run settings. A program makes
// one (HeadlessProgram and DesktopProgram do), and the free functions below act on it; a new
// kernel is current until it goes, and then the one before it is current again, in whatever
// order kernels go. A kernel that goes releases its notices: suspended processes are
// unwound while it is still current.
class Kernel {
public:
    explicit Kernel(char decimalSeparator = '.');
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // Makes this kernel current while the guard lives (for work done on a kernel that may
    // not be the current one, such as a program's shut-down while a newer program lives).
    [[nodiscard]] Temporarily<KernelState*> CurrentWhileHere();

private:
    std::unique_ptr<KernelState> state_;
};

void KernelStartUp();
void KernelShutDown(); // releases every notice; suspended processes are unwound
bool KernelStarted();  // a kernel exists (asking needs none)

// The current kernel's status, to read: the kernel alone changes it.
const TOrvekStatus& Status();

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
