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
// must rethrow (see SavedStack.h). An element deleted with `delete` has its process unwound
// before any of its destructors runs, so the process's locals still see the whole element;
// an element destroyed otherwise (a local or member object) should end its process first,
// for its process is unwound only after the derived class's parts are gone.

#include <orvek/kernel/KernelTypes.h>
#include <orvek/kernel/SavedStack.h>
#include <orvek/kernel/StackBounds.h>
#include <orvek/kernel/TextFormat.h>

#include <cstddef>
#include <new>
#include <string>

namespace orvek {

struct ProcessEntry;
struct TEventNotice;

class OrvekProcessElement {
public:
    static constexpr std::size_t DefaultStackSize = 64 * 1024;
    static constexpr std::size_t MaxStackSize = std::size_t{1} << 30;

    OrvekProcessElement(std::string name, double creationTime);
    virtual ~OrvekProcessElement();
    OrvekProcessElement(const OrvekProcessElement&) = delete;
    OrvekProcessElement& operator=(const OrvekProcessElement&) = delete;
    // Elements made with `new` know it, so that FinishAndDestroy can refuse to free one that
    // is a local or member object instead of corrupting the heap.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    // `delete element` unwinds a suspended process first, while the element is still whole.
    static void operator delete(OrvekProcessElement* element, std::destroying_delete_t);
    static void operator delete(void* memory, std::size_t size) noexcept; // a constructor that threw
    bool MadeWithNew() const { return allocation_ != nullptr; }

    // The process body. The default warns that the class defines none.
    virtual void Process();
    // Usable stack bytes of this class's processes: 1 to MaxStackSize.
    virtual std::size_t StackSize() const { return DefaultStackSize; }

    void ScheduleProcess(double time); // a time below the clock goes to the state list; NaN is fatal
    void RemoveProcess(bool toData);   // discards the suspended process
    void InterruptProcess();           // keeps it; status Interrupted
    void CancelProcess();              // keeps it; status Passive
    void CancelResume();               // discards a kept process
    bool Scheduled() const { return notice_ != nullptr; }
    bool Passive() const { return Status == esPassive; } // passivated, or taken out of the schedule with its process kept
    bool HasKeptStack() const { return static_cast<bool>(KeptStack); }

    std::string Name;
    TElementStatus Status = esData;
    double CreationTime;
    double EventTime = Never;
    TSavedStack KeptStack;

private:
    friend class SequencingSet;
    friend class Dispatcher;
    friend class ProcessSwitch;

    enum class ResumePoint : unsigned char { ProcessStart, AfterHold, AfterStandBy, AfterPassivate };

    void TakeOutNotice(const char* call, TElementStatus status, bool keepProcess);
    void DiscardSuspendedProcess();

    TEventNotice* notice_ = nullptr;
    ResumePoint resumePoint_ = ResumePoint::ProcessStart;
    void* allocation_ = nullptr; // the block operator new made it in (the most derived object)
    std::size_t allocationSize_ = 0;
    // Where the stack of its live process lies, for the overflow checks.
    StackBounds stack_;
    // Where its running process began, for ending it without unwinding (see ProcessExit.h).
    ProcessEntry* entry_ = nullptr;
};

} // namespace orvek
