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

#include <boost/context/fiber.hpp>

namespace orvek {

class OrvekProcessElement;

// The exception that unwinds a discarded process. Not a std::exception, so that model code
// catching those lets it pass.
struct ProcessDiscarded {};

class TSavedStack {
public:
    TSavedStack() = default;
    TSavedStack(boost::context::fiber process, OrvekProcessElement* owner)
        : process_(std::move(process)), owner_(owner) {}
    ~TSavedStack() { Discard(); }
    TSavedStack(TSavedStack&& other) noexcept : process_(std::move(other.process_)), owner_(other.owner_) {}
    TSavedStack& operator=(TSavedStack&& other) noexcept {
        if (this != &other) {
            Discard();
            process_ = std::move(other.process_);
            owner_ = other.owner_;
        }
        return *this;
    }
    explicit operator bool() const { return static_cast<bool>(process_); }

    // Unwinds the process now; the saved stack is empty afterwards.
    void Discard();
    // Hands the process over to the dispatcher, which switches into it.
    boost::context::fiber Take() { return std::move(process_); }

private:
    boost::context::fiber process_;
    OrvekProcessElement* owner_ = nullptr;
};

// Unwinds a suspended process of `owner`, from the dispatcher's stack or from another process.
void DiscardProcess(boost::context::fiber process, OrvekProcessElement* owner);

inline void TSavedStack::Discard() {
    if (process_) DiscardProcess(std::move(process_), owner_);
}

} // namespace orvek
