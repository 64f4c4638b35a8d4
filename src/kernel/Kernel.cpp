#include "kernel/Kernel.h"

#include "kernel/CurrentKernel.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace orvek {

Kernel* kernel = nullptr;

namespace {

// Deliberately never destroyed: a model's static elements and queues may go after main
// returns, before or after this file's objects, and they still need the clock and their
// notices then. A program that ends without KernelShutDown leaves the kernel to the system.
std::unique_ptr<Kernel>& Owned() {
    static auto* owned = new std::unique_ptr<Kernel>();
    return *owned;
}
} // namespace

Kernel*& Kernel::CurrentSlot() {
    return kernel;
}

Kernel::Kernel(char decimalSeparator) : decimalSeparator(decimalSeparator) {
    InstallStackOverflowHandler();
}

Kernel::~Kernel() {
    // Suspended processes are unwound while this kernel is current.
    const auto current = CurrentWhileHere();
    set.Clear();
    destroyList.clear();
}

void KernelStartUp() {
    Owned().reset();
    Owned() = std::make_unique<Kernel>();
}

void KernelShutDown() {
    Owned().reset();
}

bool KernelStarted() {
    return kernel != nullptr;
}

TOrvekStatus& Status() {
    return kernel->status;
}

double Now() {
    return kernel ? kernel->status.Clock : 0.0;
}
OrvekProcessElement* CurrentElement() {
    return kernel ? kernel->status.CurrentElement : nullptr;
}
TRunState GetRunState() {
    return kernel ? kernel->status.RunState : rsIdle;
}

void KeyInterrupt(char key) {
    if (key == ' ') kernel->interruptTime = kernel->status.Clock;
}

void SetBreakTime(double time) {
    kernel->breakTime = time;
}
double GetBreakTime() {
    return kernel->breakTime;
}
double GetInterruptTime() {
    return kernel->interruptTime;
}
void SetStopTime(double time) {
    kernel->stopTime = time;
}
double GetStopTime() {
    return kernel->stopTime;
}

void SetServerAddress(const std::string& address) {
    const auto begin = address.find_first_not_of(' ');
    const auto end = address.find_last_not_of(' ');
    kernel->status.ServerAddress = begin == std::string::npos ? "" : address.substr(begin, end - begin + 1);
}
std::string GetServerAddress() {
    return kernel->status.ServerAddress;
}

void SetModelName(const std::string& name) {
    kernel->modelName = name;
}
const std::string& GetModelName() {
    return kernel->modelName;
}

void SetEventCallback(std::function<void()> callback) {
    kernel->eventCallback = std::move(callback);
}

void EventCallback() {
    kernel->CallEventCallback();
}

void ShiftEventTimes(double by) {
    kernel->set.ShiftTimes(by);
}

void StepModeOn() {
    kernel->status.RunState = rsStepping;
    kernel->status.Proceed = false;
    kernel->stepMode = true;
}

void StepModeOff() {
    kernel->stepMode = false;
    TRunState& state = kernel->status.RunState;
    if (state == rsInterrupted || state == rsRunning || state == rsStepping) {
        state = rsRunning;
        kernel->status.Proceed = true;
    }
}

bool GetStepMode() {
    return kernel->stepMode;
}

void NextStep() {
    kernel->status.Proceed = true;
}

void ResumeSimulation() {
    if (kernel->stepMode) {
        kernel->status.RunState = rsStepping;
        kernel->status.Proceed = true;
    } else {
        kernel->status.RunState = rsRunning;
    }
}

void InterruptSimulation() {
    kernel->status.RunState = rsInterrupted;
}

std::string ClockText() {
    return ClockText10(Now());
}

std::string TakePendingTrace() {
    return std::exchange(kernel->status.PendingTrace, std::string());
}
std::string TakePendingMessage() {
    return std::exchange(kernel->status.PendingMessage, std::string());
}
std::optional<TQuestion> TakePendingQuestion() {
    return std::exchange(kernel->status.PendingQuestion, std::nullopt);
}

std::uint64_t ActivationCount() {
    return kernel ? kernel->activations : 0;
}

void SetServerLink(ServerLink* link) {
    kernel->pacing.Link = link;
}
void SetContinueFlag() {
    kernel->pacing.Continue();
}
bool ServerLost() {
    return kernel->pacing.ServerLost();
}

const char* SuspensionName(Suspension why) {
    switch (why) {
    case Suspension::Hold:
        return "Hold";
    case Suspension::StandBy:
        return "StandBy";
    case Suspension::Passivate:
        return "Passivate";
    case Suspension::Finish:
        return "finish";
    case Suspension::FinishAndDestroy:
        return "FinishAndDestroy";
    default:
        return "a statement";
    }
}

} // namespace orvek
