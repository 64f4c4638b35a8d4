// The handler that turns a process running into the guard page below its stack into the
// fatal model error that names its element, instead of a bare segmentation fault.
//
// The fault happens on the exhausted stack, so the handler runs on an alternate signal
// stack; it leaves the handler by switching back to whoever resumed the process, and the
// error is reported there, from a stack with room (the desktop program shows a message box).
// Faults anywhere else go on to the handler that was there before, or end the program as
// they would have without this one.

#include "kernel/CurrentKernel.h"
#include "kernel/StackPool.h"

#include <signal.h>
#include <sys/mman.h>

namespace orvek {
namespace {

struct sigaction previousAction;
constexpr std::size_t alternateStackSize = 256 * 1024;

void OnSegmentationFault(int signal, siginfo_t* info, void* context) {
    const KernelState* k = kernel;
    if (k != nullptr && k->onProcessStack && k->runningStack != nullptr &&
        k->runningStack->Overran(info->si_addr))
        AbandonOverflowedProcess();
    if (previousAction.sa_flags & SA_SIGINFO) {
        previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    } else {
        // Returning repeats the faulting access, which now ends the program as usual.
        ::signal(SIGSEGV, SIG_DFL);
    }
}

} // namespace

void InstallStackOverflowHandler() {
    static bool installed = false;
    if (installed) return;
    installed = true;

    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        void* memory =
            ::mmap(nullptr, alternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) {
            stack_t alternate{};
            alternate.ss_sp = memory;
            alternate.ss_size = alternateStackSize;
            ::sigaltstack(&alternate, nullptr);
        }
    }
    struct sigaction action {};
    action.sa_sigaction = OnSegmentationFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, &previousAction);
}

} // namespace orvek
