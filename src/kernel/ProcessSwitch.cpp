#include "kernel/ProcessSwitch.h"

#include <orvek/kernel/OrvekProcessElement.h>
#include <orvek/kernel/Temporarily.h>
#include "kernel/CurrentKernel.h"
#include "kernel/ModelError.h"
#include "kernel/StackPool.h"
#include "kernel/SuspendedProcess.h"

#include <signal.h>

#include <csetjmp>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace orvek {

static_assert(OrvekProcessElement::MaxStackSize == StackPool::MaxUsableSize);

boost::context::fiber ProcessSwitch::NewProcess(OrvekProcessElement* element) {
    const std::size_t size = element->StackSize();
    if (size == 0 || size > StackPool::MaxUsableSize) {
        ModelError(ModelErrorId::StackSizeUnusable,
                   {element->Name, std::to_string(size), std::to_string(StackPool::MaxUsableSize)});
    }
    PooledStack stack(StackPool::ForSize(size), element->stack_);
    try {
        return boost::context::fiber(std::allocator_arg, stack, [element](boost::context::fiber&& back) {
            kernel->dispatcherContext = std::move(back);
            // No exception may cross the switch: catch it here and report it on the dispatcher's stack.
            Suspension end = Suspension::Returned;
            try {
                end = RunFromEntry(element);
            } catch (const ProcessDiscarded&) {
                end = Suspension::Unwound;
            } catch (...) {
                kernel->handover.Error = std::current_exception();
                end = Suspension::Failed;
            }
            element->entry_ = nullptr;
            if (end == Suspension::Returned && kernel->discarding == element)
                end = Suspension::IgnoredDiscard;
            kernel->handover.Why = end;
            return std::move(kernel->dispatcherContext);
        });
    } catch (const std::bad_alloc&) {
        ModelError(ModelErrorId::NoMemoryForStack, {std::to_string(size), element->Name});
    }
}

Suspension ProcessSwitch::RunFromEntry(OrvekProcessElement* element) {
    // A finishing process with nothing to unwind jumps back here (ExitRoutes). This frame
    // holds no landing pad, so that the frames it calls can be left that way.
    ProcessEntry entry;
    if (_setjmp(entry.start) != 0) return kernel->handover.Why;
    element->entry_ = &entry;
    element->Process();
    return Suspension::Returned;
}

void ProcessSwitch::EndWithoutUnwinding(OrvekProcessElement* element, Suspension why) {
    if (element->entry_ == nullptr) return;
    kernel->handover.Why = why;
    kernel->exitRoutes.LeaveIfNothingToUnwind(*element->entry_);
}

void ProcessSwitch::ReportFailure(const OrvekProcessElement& element) {
    KernelState& k = *kernel;
    switch (k.handover.Why) {
    case Suspension::StackOverflow:
        ModelError(element.stack_.Guarded ? ModelErrorId::StackOverflow
                                          : ModelErrorId::UnguardedStackOverflow,
                   {element.Name, std::to_string(element.StackSize() / 1024)});
    case Suspension::IgnoredDiscard:
        ModelError(ModelErrorId::IgnoredDiscard, {element.Name});
    default: {
        std::string what = "unknown exception";
        try {
            if (k.handover.Error) std::rethrow_exception(std::exchange(k.handover.Error, nullptr));
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        ModelError(ModelErrorId::ProcessException, {element.Name, what});
    }
    }
}

void DiscardProcess(boost::context::fiber process, OrvekProcessElement* owner) {
    if (!process) return;
    // After shut-down (the end of the program) a process is unwound under a kernel of its own,
    // current while it lives.
    std::optional<KernelState> scratch;
    if (kernel == nullptr) scratch.emplace('.');
    KernelState& k = *kernel;
    {
        Temporarily discarding(k.discarding, owner);
        k.unwindRequested = true; // the statement it stands in throws ProcessDiscarded
        ProcessSwitch::Run(process, owner);
    }
    if (k.handover.Why != Suspension::Unwound) ProcessSwitch::ReportFailure(*owner);
}

void ProcessSwitch::RefuseIfDiscarded(const char* statement) {
    KernelState* k = kernel;
    if (k == nullptr || k->discarding == nullptr || !k->onProcessStack) return;
    // Still unwinding: a destructor of one of its locals wants to wait.
    if (std::uncaught_exceptions() > 0)
        ModelError(ModelErrorId::WaitWhileUnwound, {k->discarding->Name, statement});
    k->handover.Why = Suspension::IgnoredDiscard;
    ReportFailure(*k->discarding);
}

void UnwindDiscardedProcess() {
    kernel->unwindRequested = false;
    throw ProcessDiscarded();
}

void AbandonOverflowedProcess() {
    // The fault handler is left by a switch, not by a return: let the next fault through.
    sigset_t faults;
    sigemptyset(&faults);
    sigaddset(&faults, SIGSEGV);
    pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
    KernelState& k = *kernel;
    k.handover.Why = Suspension::StackOverflow;
    k.dispatcherContext = std::move(k.dispatcherContext).resume();
    std::abort(); // the overflowed process is never resumed
}

void CallOnMainStack(const std::function<void()>& call) {
    if (!OnProcessStack()) {
        call();
        return;
    }
    KernelState& k = *kernel;
    k.handover.MainStackCall = &call;
    SuspendCurrent(Suspension::MainStackCall);
    if (k.handover.Error) std::rethrow_exception(std::exchange(k.handover.Error, nullptr));
}

bool OnProcessStack() {
    return kernel != nullptr && kernel->onProcessStack;
}

} // namespace orvek
