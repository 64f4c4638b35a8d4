#pragma once
// The kernel's side of every simulation object that runs a process: its name, its process
// status, and the operations that put its process into the sequencing set or take it out.
//
// A model class overrides Process. The process runs on a stack of its own (StackSize bytes,
// 64 KiB unless the class overrides StackSize); a process that runs past the end of its
// stack is reported as a fatal error that names the element.
//
// A suspended process is unwound (its destructors run) when it is discarded: by Finish,
// RemoveProcess, CancelResume or the element's destruction. Model code that catches `...`
// must rethrow boost::context::detail::forced_unwind, or the unwinding cannot finish.

#include "KernelTypes.h"
#include "TextFormat.h"

#include <boost/context/fiber.hpp>

#include <cstddef>
#include <string>

namespace orvek {

struct EventNotice;

// A suspended process: its stack and where it goes on.
using SavedStack = boost::context::fiber;

class OrvekProcessElement {
public:
    static constexpr std::size_t DefaultStackSize = 64 * 1024;

    OrvekProcessElement(std::string name, double creationTime);
    virtual ~OrvekProcessElement();
    OrvekProcessElement(const OrvekProcessElement&) = delete;
    OrvekProcessElement& operator=(const OrvekProcessElement&) = delete;

    // The process body. The default warns that the class defines none.
    virtual void Process();
    // Usable stack bytes of this class's processes.
    virtual std::size_t StackSize() const { return DefaultStackSize; }

    void ScheduleProcess(double time); // a time below the clock goes to the state list
    void RemoveProcess(bool toData);   // discards the suspended process
    void InterruptProcess();           // keeps it; status Interrupted
    void CancelProcess();              // keeps it; status Passive
    void CancelResume();               // discards a kept process
    bool Scheduled() const { return notice_ != nullptr; }
    bool HasKeptStack() const { return static_cast<bool>(KeptStack); }

    std::string Name;
    TElementStatus Status = esData;
    double CreationTime;
    double EventTime = Never;
    SavedStack KeptStack;

private:
    friend class SequencingSet;
    friend class Dispatcher;

    enum class ResumePoint : unsigned char { ProcessStart, AfterHold, AfterStandBy };

    void TakeOutNotice(TElementStatus status, bool keepProcess);

    EventNotice* notice_ = nullptr;
    ResumePoint resumePoint_ = ResumePoint::ProcessStart;
    // The stack of the live process, for the overflow check.
    class StackPool* stackPool_ = nullptr;
    void* stackTop_ = nullptr;
};

} // namespace orvek
