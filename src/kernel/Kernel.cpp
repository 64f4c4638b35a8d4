#include <orvek/kernel/Kernel.h>

#include "kernel/CurrentKernel.h"
#include "kernel/ModelError.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace orvek {

KernelState* kernel = nullptr;

namespace {

// Deliberately never destroyed: a model's static elements and queues may go after main
// returns, before or after this file's objects, and they still need the clock and their
// notices then. A program that ends without KernelShutDown leaves the kernel to the system.
std::unique_ptr<Kernel>& Owned() {
    static auto* owned = new std::unique_ptr<Kernel>();
    return *owned;
}
} // namespace

KernelState*& KernelState::CurrentSlot() {
    return kernel;
}

void NoKernel(const char* call) {
    ModelError(ModelErrorId::NoKernel, {call});
}

void RequireKernelFor(const char* call) {
    RequireKernel(call);
}

double ClockFor(const char* call) {
    return RequireKernel(call).status.Clock;
}

KernelState::KernelState(char decimalSeparator) : decimalSeparator(decimalSeparator) {
    InstallStackOverflowHandler();
}

KernelState::~KernelState() {
    // Suspended processes are unwound while this kernel is current.
    const auto current = CurrentWhileHere();
    set.Clear();
    destroyList.clear();
}

Kernel::Kernel(char decimalSeparator) : state_(std::make_unique<KernelState>(decimalSeparator)) {}
Kernel::~Kernel() = default;

Temporarily<KernelState*> Kernel::CurrentWhileHere() {
    return state_->CurrentWhileHere();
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

const TOrvekStatus& Status() {
    return RequireKernel("Status").status;
}

// Read on every event and every queue change: with a kernel, one predictable branch on the
// pointer that is loaded anyway.
double Now() {
    return RequireKernel("Now").status.Clock;
}
OrvekProcessElement* CurrentElement() {
    return RequireKernel("CurrentElement").status.CurrentElement;
}
TRunState GetRunState() {
    return RequireKernel("GetRunState").status.RunState;
}

void KeyInterrupt(char key) {
    KernelState& k = RequireKernel("KeyInterrupt");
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
    KernelState& k = RequireKernel("SetServerAddress");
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
    KernelState& k = RequireKernel("StepModeOn");
    k.status.RunState = rsStepping;
    k.status.Proceed = false;
    k.stepMode = true;
}

void StepModeOff() {
    KernelState& k = RequireKernel("StepModeOff");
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
    KernelState& k = RequireKernel("ResumeSimulation");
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
    return ClockText10(RequireKernel("ClockText").status.Clock);
}

std::string TakePendingTrace() {
    KernelState& k = RequireKernel("TakePendingTrace");
    return std::exchange(k.status.PendingTrace, std::string());
}
std::string TakePendingMessage() {
    KernelState& k = RequireKernel("TakePendingMessage");
    return std::exchange(k.status.PendingMessage, std::string());
}
std::optional<TQuestion> TakePendingQuestion() {
    KernelState& k = RequireKernel("TakePendingQuestion");
    return std::exchange(k.status.PendingQuestion, std::nullopt);
}

std::uint64_t ActivationCount() {
    return RequireKernel("ActivationCount").activations;
}

namespace {
// A line about a server's time for the trace, written at once by the per-event callback.
void TraceServerTime(KernelState& k, std::string line) {
    k.status.PendingTrace = std::move(line);
    k.CallEventCallback();
}
} // namespace

// The clock never goes back and never passes the stop time: a time below the clock leaves
// the clock as it is, a stop time below it ends the run at the clock, and a time past the
// stop time ends the run as a failure (the run cannot reach its end the way it was asked to).
bool TakeServerTime(ServerTime what, double time) {
    KernelState& k = RequireKernel("TakeServerTime");
    const double clock = k.status.Clock;
    if (what == ServerTime::Stop) {
        if (time < clock)
            TraceServerTime(k, "Stop time " + FormatFixed(time, 2) + " from the server is before the clock: the run ends now");
        k.stopTime = std::max(time, clock);
        return time >= clock;
    }
    if (what == ServerTime::Greeting && std::exchange(k.greeted, true)) {
        TraceServerTime(k, "Ignored a second greeting from the server (time " + FormatFixed(time, 2) + ")");
        return false;
    }
    if (time < clock) {
        TraceServerTime(k, "Time " + FormatFixed(time, 2) + " from the server is before the clock: the clock stays");
        return false;
    }
    if (time > k.stopTime) {
        k.pacing.Refuse("The simulation server moved the time to " + FormatFixed(time, 2) +
                        ", past the stop time " + FormatFixed(k.stopTime, 2) + ". The run ends at time " +
                        FormatFixed(clock, 2) + ".");
        return false;
    }
    // The model's time zero becomes the server's time: every event moves with the clock.
    if (what == ServerTime::Greeting) k.set.ShiftTimes(time - clock);
    k.status.Clock = time;
    return true;
}

void PostServerMessage(std::string message) {
    KernelState& k = RequireKernel("PostServerMessage");
    k.status.PendingMessage = std::move(message);
    k.CallEventCallback();
}
void PostServerQuestion(TQuestion question) {
    KernelState& k = RequireKernel("PostServerQuestion");
    k.status.PendingQuestion = std::move(question);
    k.CallEventCallback();
}
void PostLinkTrace(std::string line) {
    KernelState& k = RequireKernel("PostLinkTrace");
    k.status.PendingTrace = std::move(line);
    k.CallEventCallback();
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
