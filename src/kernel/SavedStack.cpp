/*
 * Holds a suspended process's fiber in raw storage, constructed and destroyed by hand; one still
 * held at destruction or overwriting is unwound through DiscardProcess.
 */
#include <orvek/kernel/SavedStack.h>

#include "kernel/SuspendedProcess.h"

namespace orvek {

using Fiber = SuspendedProcess::Fiber;

TSavedStack::TSavedStack() noexcept {
    new (process_) Fiber();
}

TSavedStack::~TSavedStack() {
    Discard();
    SuspendedProcess::Of(*this).~Fiber();
}

TSavedStack::TSavedStack(TSavedStack&& other) noexcept : owner_(other.owner_) {
    new (process_) Fiber(std::move(SuspendedProcess::Of(other)));
}

TSavedStack& TSavedStack::operator=(TSavedStack&& other) noexcept {
    if (this != &other) {
        // Must come before owner_ changes: the old process is unwound under its own element.
        Discard();
        SuspendedProcess::Of(*this) = std::move(SuspendedProcess::Of(other));
        owner_ = other.owner_;
    }
    return *this;
}

TSavedStack::operator bool() const noexcept {
    return static_cast<bool>(SuspendedProcess::Of(*this));
}

void TSavedStack::Discard() {
    // The fiber is moved out first, so this object is already empty while the process unwinds.
    if (Fiber& process = SuspendedProcess::Of(*this)) DiscardProcess(std::move(process), owner_);
}

} // namespace orvek
