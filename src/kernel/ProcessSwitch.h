#pragma once
// Switching between the dispatcher and the processes (kernel-internal). Each process runs
// on a fiber of its own and hands control back, with the reason in the kernel state, to
// whoever switched into it: the dispatcher, or a process that discards another.

#include <boost/context/fiber.hpp>

namespace orvek {

class OrvekProcessElement;
enum class Suspension : unsigned char;

class ProcessSwitch {
public:
    // A new process of `element` on a stack of its class's size; it starts in Process when
    // first resumed. An unusable StackSize() is a fatal model error.
    static boost::context::fiber NewProcess(OrvekProcessElement* element);

    // Runs `process` of `element`, serving its calls on the main stack, until it suspends
    // otherwise; the reason is kernel->suspension and `process` is what goes on later
    // (empty when the process has ended).
    static void Run(boost::context::fiber& process, OrvekProcessElement* element);

    // A statement reached by a process that is being unwound: a fatal error naming the element
    // that says whether a destructor run by the unwinding called the statement or the model
    // caught the unwinding and went on.
    static void RefuseIfDiscarded(const char* statement);

    // The fatal error for a process that failed (an exception left Process, its stack
    // overflowed, or it went on after it was discarded).
    [[noreturn]] static void ReportFailure(const OrvekProcessElement& element);

    // Ends the running process of `element` at once, as a return from Process would, with
    // `why` for the dispatcher, when nothing on its stack needs unwinding; returns otherwise.
    static void EndWithoutUnwinding(OrvekProcessElement* element, Suspension why);

private:
    // Marks the process's entry, then runs Process (on the process stack).
    [[gnu::noinline]] static Suspension RunFromEntry(OrvekProcessElement* element);
};

} // namespace orvek
