#pragma once
// The class of every named simulation object of a model. To the kernel's process element
// it adds a name made unique per base name and process body, membership in any number of
// queues, and the lifecycle operations with which one process acts on another element.
//
// A model class derives from it, overrides Process, and names its process body:
//
//     class TGenerator : public OrvekElement {
//     public:
//         TGenerator() : OrvekElement("Generator", &TGenerator::Process) {}
//         void Process() override;
//     };
//
// A class without a Process of its own passes the one it inherits (`&TShip::Process`).
// From its creation to its destruction every element is a member of AllElements().
//
// Making an element needs the program's kernel (without one, a fatal model error).
// Destroying an element needs none: it takes the element out of every queue (each a
// departure for that queue's statistics while a kernel lives; after the kernel has gone,
// without one) and releases its notice and kept process. StopAndLeave and the kernel's
// FinishAndDestroy delete the element, so those are for elements made with `new` that
// nothing else owns. The element whose process runs must not be deleted directly.

#include <orvek/kernel/OrvekProcessElement.h>
#include <orvek/library/ElementClasses.h>
#include <orvek/library/OrvekQueue.h>
#include <orvek/library/QueueLinks.h>

#include <string>
#include <string_view>

namespace orvek {

class OrvekElement : public OrvekProcessElement {
public:
    // Values of RemainingTime.
    static constexpr double NothingPending = NoTime; // after creation, Resume, Stop and Cancel
    static constexpr double WasOnState = -2;         // interrupted while scheduled on state

    OrvekElement(std::string_view name, ProcessBody body);
    ~OrvekElement() override;

    // Lifecycle: one process acts on another element (on the current element, Stop and
    // StopAndLeave act as Finish and FinishAndDestroy). Misuse is a fatal model error. A
    // process acts on itself with the statements (Hold, StandBy, Passivate, Finish): Start,
    // Resume and Cancel of the current element are fatal errors that say so, and Interrupt
    // and Pause of it do nothing, with a warning saying so the first time in a program.
    void Start(double time);  // Data -> scheduled at time (on the state list when before Now)
    void Resume(double time); // Passive, Claiming, Interrupted -> scheduled at time (+ RemainingTime)
    void Stop();              // ends the process; the element stays, as Data
    void StopAndLeave();      // ends the process and deletes the element
    void Cancel();            // out of the schedule, keeping where its process stopped; Data
    void Interrupt();         // out of the schedule, remembering the remaining time; Interrupted
    void Pause();             // the same as Interrupt

    // Queue operations: the queue's virtual AddToTail, AddToHead, AddSorted and Remove.
    void EnterQueue(OrvekQueue& queue);
    void EnterQueueInFront(OrvekQueue& queue);
    void EnterQueueSorted(OrvekQueue& queue, TElementOrder order);
    void LeaveQueue(OrvekQueue& queue);
    OrvekElement* Successor(const OrvekQueue& queue);   // nullptr after the last member
    OrvekElement* Predecessor(const OrvekQueue& queue); // nullptr before the first member
    bool IsInQueue(const OrvekQueue& queue) const;

    // The clock value at which the element entered `queue` (not the time spent there).
    double QueueTime(const OrvekQueue& queue) const;
    std::string StatusToString() const;
    // A line of the model's own: clock, name, text; written whether tracing is on or not.
    void WriteTrace(const std::string& text) const;

    // The ring of memberships in order of entry; the first is the one in AllElements().
    const TNode& Memberships() const { return memberships_; }
    // What Resume adds to its time after an interruption (see NothingPending, WasOnState).
    double RemainingTime() const { return remainingTime_; }
    // True while the element is a member of Claimers().
    bool Claiming() const { return claiming_; }

private:
    friend class OrvekQueue;

    void TraceEvent(const char* text, double time = NoTime) const;
    void WarnOfSelfInterrupt() const;

    TNode memberships_{this};
    double remainingTime_ = NothingPending;
    bool claiming_ = false;
};

// The text of a status ("Data", "Claiming", "Passive", "Interrupted", "Scheduled on Time",
// "Scheduled on State", "Current").
std::string StatusToString(TElementStatus status);

} // namespace orvek
