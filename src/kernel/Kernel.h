#pragma once
// The kernel's status and run settings: one instance per program, created by
// KernelStartUp and released by KernelShutDown. Everything runs on one thread.

#include "kernel/KernelTypes.h"
#include "kernel/TextFormat.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orvek {

class OrvekProcessElement;

struct TOrvekStatus {
    TRunState RunState = rsIdle;
    bool Proceed = false; // the dispatcher may activate the next notice
    OrvekProcessElement* CurrentElement = nullptr;
    std::string ServerAddress;
    double Clock = 0;
    std::string PendingTrace;   // a trace line left for the per-event callback
    std::string PendingMessage; // the last server message left for the per-event callback
    bool Activating = false;    // the callback is called for a process about to become current
};

void KernelStartUp();
void KernelShutDown(); // releases every notice; suspended processes are unwound
bool KernelStarted();

TOrvekStatus& Status();

double Now();
OrvekProcessElement* CurrentElement();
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
void StepModeOn();
void StepModeOff();
bool GetStepMode();
void NextStep();
void ResumeSimulation();
void InterruptSimulation();
std::string ClockText(); // the clock in 10 characters with 2 decimals
std::string TakePendingTrace();
std::string TakePendingMessage();

// Processes activated since start-up (for figures and benchmarks).
std::uint64_t ActivationCount();

} // namespace orvek
