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

#include <utility>

namespace orvek {

class OrvekProcessElement;

// The exception that unwinds a discarded process. Not a std::exception, so that model code
// catching those lets it pass.
struct ProcessDiscarded {};

class TSavedStack {
public:
    TSavedStack() = default;
    ~TSavedStack() {
        if (context_ != nullptr) Discard();
    }
    TSavedStack(TSavedStack&& other) noexcept
        : context_(std::exchange(other.context_, nullptr)), owner_(other.owner_) {}
    TSavedStack& operator=(TSavedStack&& other) noexcept {
        if (this != &other) {
            if (context_ != nullptr) Discard();
            context_ = std::exchange(other.context_, nullptr);
            owner_ = other.owner_;
        }
        return *this;
    }
    explicit operator bool() const { return context_ != nullptr; }

    // Unwinds the process now; the saved stack is empty afterwards.
    void Discard();

private:
    friend struct SuspendedProcess; // the kernel's way in and out (kernel-internal)

    void* context_ = nullptr; // where the process was switched away from; nullptr: none
    OrvekProcessElement* owner_ = nullptr;
};

} // namespace orvek
