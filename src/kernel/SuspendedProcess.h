#pragma once
// The kernel's side of a saved stack: the fiber that a TSavedStack holds in its storage.
// Kernel-internal.

#include <orvek/kernel/SavedStack.h>

#include <boost/context/fiber.hpp>

#include <new>
#include <utility>

namespace orvek {

struct SuspendedProcess {
    using Fiber = boost::context::fiber;
    static_assert(sizeof(Fiber) <= sizeof(TSavedStack::process_) && alignof(Fiber) <= alignof(void*));

    static Fiber& Of(TSavedStack& stack) { return *std::launder(reinterpret_cast<Fiber*>(stack.process_)); }
    static const Fiber& Of(const TSavedStack& stack) {
        return *std::launder(reinterpret_cast<const Fiber*>(stack.process_));
    }

    static TSavedStack Save(Fiber&& process, OrvekProcessElement* owner) {
        TSavedStack stack;
        Of(stack) = std::move(process);
        stack.owner_ = owner;
        return stack;
    }
    static Fiber Take(TSavedStack& stack) { return std::move(Of(stack)); }
};

// Unwinds a suspended process of `owner`, from the dispatcher's stack or from another process.
void DiscardProcess(boost::context::fiber process, OrvekProcessElement* owner);

} // namespace orvek
