#pragma once
// A suspended process: its stack and where it goes on. It has one owner at a time (the
// notice while scheduled, the element's KeptStack while interrupted or cancelled), and
// moving the object moves the process.
//
// Destroying a saved stack discards its process: the process is resumed once more and
// unwound by a ProcessDiscarded exception thrown from the statement it stands in, so the
// destructors of its locals run, on its own stack, with the rest of the model intact.
// Model code that catches `...` must rethrow; a discarded process that goes on (reaches a
// statement, or returns from Process) is a fatal error naming its element.

namespace orvek {

class OrvekProcessElement;

// The exception that unwinds a discarded process. Not a std::exception, so that model code
// catching those lets it pass.
struct ProcessDiscarded {};

class TSavedStack {
public:
    TSavedStack() noexcept;
    ~TSavedStack();
    TSavedStack(TSavedStack&& other) noexcept;
    TSavedStack& operator=(TSavedStack&& other) noexcept;
    explicit operator bool() const noexcept;

    // Unwinds the process now; the saved stack is empty afterwards.
    void Discard();

private:
    friend struct SuspendedProcess; // the kernel's way in and out (kernel-internal)

    // The suspended fiber, made and used by the kernel alone (SuspendedProcess.h), so that a
    // model's headers need not see the context switch.
    alignas(void*) unsigned char process_[sizeof(void*)];
    OrvekProcessElement* owner_ = nullptr;
};

} // namespace orvek
