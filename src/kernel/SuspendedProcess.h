#pragma once
// The kernel's side of a saved stack: a suspended fiber goes into a TSavedStack and comes
// out again. Kernel-internal.
//
// A fiber is one pointer to the context it was switched away from (static_assert below), and
// the saved stack keeps that pointer, so that a model's headers need not see the context
// switch. The fiber's bytes move out and back unchanged; an empty fiber is a null pointer.

#include <orvek/kernel/SavedStack.h>

#include <boost/context/fiber.hpp>

#include <cstring>
#include <new>
#include <utility>

namespace orvek {

struct SuspendedProcess {
    using Fiber = boost::context::fiber;
    static_assert(sizeof(Fiber) == sizeof(void*) && alignof(Fiber) == alignof(void*));

    static TSavedStack Save(Fiber&& process, OrvekProcessElement* owner) {
        TSavedStack stack;
        std::memcpy(&stack.context_, static_cast<void*>(&process), sizeof(void*));
        new (&process) Fiber(); // the process is the saved stack's now
        stack.owner_ = owner;
        return stack;
    }

    static Fiber Take(TSavedStack& stack) {
        Fiber process;
        void* const context = std::exchange(stack.context_, nullptr);
        std::memcpy(static_cast<void*>(&process), &context, sizeof(void*));
        return process;
    }
};

// Unwinds a suspended process of `owner`, from the dispatcher's stack or from another process.
void DiscardProcess(boost::context::fiber process, OrvekProcessElement* owner);

} // namespace orvek
