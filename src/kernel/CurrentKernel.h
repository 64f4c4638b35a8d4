#pragma once
// The current kernel and the kernel's own ways into process switching (kernel-internal).

#include "kernel/Kernel.h"

namespace orvek {

// The current kernel, or nullptr before start-up and after shut-down.
extern Kernel* kernel;

// The suspension statements' way into the dispatcher (on the process stack).
void SuspendCurrent(Suspension why, double holdTime = 0);

// The fault handler's way out of a process that ran past its stack: never returns.
[[noreturn]] void AbandonOverflowedProcess();

// Installs the handler that reports a process running into the guard page below its stack.
void InstallStackOverflowHandler();

} // namespace orvek
