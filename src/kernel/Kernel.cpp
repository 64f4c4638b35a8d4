#include <orvek/kernel/Kernel.h>

#include "kernel/CurrentKernel.h"
#include "kernel/ModelError.h"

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

Kernel& RequireKernel(const char* call) {
    if (kernel == nullptr) [[unlikely]]
        ModelError(ModelErrorId::NoKernel, {call});
    return *kernel;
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
    return RequireKernel("Status").status;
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
    Kernel& k = RequireKernel("KeyInterrupt");
    if (key == ' ') k.interruptTime = k.status.Clock;
}

void SetBreakTime(double time) {
    RequireKernel("SetBreakTime").breakTime = time;
}
double GetBreakTime() {
    return RequireKernel("GetBreakTime").breakTime;
}
double GetInterruptTime() {
    return RequireKernel("GetInterruptTime").interruptTime;
}
void SetStopTime(double time) {
    RequireKernel("SetStopTime").stopTime = time;
}
double GetStopTime() {
    return RequireKernel("GetStopTime").stopTime;
}

void SetServerAddress(const std::string& address) {
    Kernel& k = RequireKernel("SetServerAddress");
    const auto begin = address.find_first_not_of(' ');
    const auto end = address.find_last_not_of(' ');
    k.status.ServerAddress = begin == std::string::npos ? "" : address.substr(begin, end - begin + 1);
}
std::string GetServerAddress() {
    return RequireKernel("GetServerAddress").status.ServerAddress;
}

void SetModelName(const std::string& name) {
    RequireKernel("SetModelName").modelName = name;
}
const std::string& GetModelName() {
    return RequireKernel("GetModelName").modelName;
}

void SetEventCallback(std::function<void()> callback) {
    RequireKernel("SetEventCallback").eventCallback = std::move(callback);
}

void EventCallback() {
    RequireKernel("EventCallback").CallEventCallback();
}

void ShiftEventTimes(double by) {
    RequireKernel("ShiftEventTimes").set.ShiftTimes(by);
}

void StepModeOn() {
    Kernel& k = RequireKernel("StepModeOn");
    k.status.RunState = rsStepping;
    k.status.Proceed = false;
    k.stepMode = true;
}

void StepModeOff() {
    Kernel& k = RequireKernel("StepModeOff");
    k.stepMode = false;
    TRunState& state = k.status.RunState;
    if (state == rsInterrupted || state == rsRunning || state == rsStepping) {
        state = rsRunning;
        k.status.Proceed = true;
    }
}

bool GetStepMode() {
    return RequireKernel("GetStepMode").stepMode;
}

void NextStep() {
    RequireKernel("NextStep").status.Proceed = true;
}

void ResumeSimulation() {
    Kernel& k = RequireKernel("ResumeSimulation");
    if (k.stepMode) {
        k.status.RunState = rsStepping;
        k.status.Proceed = true;
    } else {
        k.status.RunState = rsRunning;
    }
}

void InterruptSimulation() {
    RequireKernel("InterruptSimulation").status.RunState = rsInterrupted;
}

std::string ClockText() {
    return ClockText10(Now());
}

std::string TakePendingTrace() {
    Kernel& k = RequireKernel("TakePendingTrace");
    return std::exchange(k.status.PendingTrace, std::string());
}
std::string TakePendingMessage() {
    Kernel& k = RequireKernel("TakePendingMessage");
    return std::exchange(k.status.PendingMessage, std::string());
}
std::optional<TQuestion> TakePendingQuestion() {
    Kernel& k = RequireKernel("TakePendingQuestion");
    return std::exchange(k.status.PendingQuestion, std::nullopt);
}

std::uint64_t ActivationCount() {
    return kernel ? kernel->activations : 0;
}

void SetServerLink(ServerLink* link) {
    RequireKernel("SetServerLink").pacing.Link = link;
}
void SetContinueFlag() {
    RequireKernel("SetContinueFlag").pacing.Continue();
}
bool ServerLost() {
    return RequireKernel("ServerLost").pacing.ServerLost();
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
