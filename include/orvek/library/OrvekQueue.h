#pragma once
// An ordered set of elements with statistics of its length and of the time its members
// spent in it. An element may be in any number of queues at once (and in one queue more
// than once); each membership is a TNode of its own.
//
// A model may derive its own queue class and override AddToTail, AddToHead, AddSorted and
// Remove; the element's queue operations and Clear call them through the virtual table.
// Every misuse (removing an element that is not a member, passing nil for an element, ...)
// is a fatal model error; only Contains takes nil, and answers false.

#include <orvek/library/QueueLinks.h>

#include <cstdint>
#include <memory>
#include <string>

namespace orvek {

class OrvekElement;

// A plain function of two elements: true when `a`, the element being placed, is to stand
// before `b`, a member already in the queue.
using TElementOrder = bool (*)(OrvekElement* a, OrvekElement* b);

class OrvekQueue {
public:
    // The queue is traced "created", counted in the status bar and listed in QueueRing.
    explicit OrvekQueue(std::string name);
    // Releases the memberships without counting them as departures.
    virtual ~OrvekQueue();
    OrvekQueue(const OrvekQueue&) = delete;
    OrvekQueue& operator=(const OrvekQueue&) = delete;

    virtual void AddToTail(OrvekElement* e);
    virtual void AddToHead(OrvekElement* e);
    // Before the first member m for which order(e, m) holds; at the tail when there is none.
    virtual void AddSorted(OrvekElement* e, TElementOrder order);
    // Takes out e's earliest membership in this queue; a departure for the statistics.
    virtual void Remove(OrvekElement* e);

    void AddBefore(OrvekElement* e, OrvekElement* beforeComp);
    void AddAfter(OrvekElement* e, OrvekElement* afterComp);

    OrvekElement* FirstElement() const;               // nullptr when empty
    OrvekElement* LastElement() const;                // nullptr when empty
    OrvekElement* Successor(OrvekElement* e) const;   // nullptr after the last member
    OrvekElement* Predecessor(OrvekElement* e) const; // nullptr before the first member
    bool Contains(const OrvekElement* e) const;       // false for nullptr

    // Brings AvgLength up to the clock; called before every change of Length.
    void UpdateAverageLength();
    void ResetStatistics();
    // Every time the queue holds (its statistics' start, its last change, its members' entry
    // times) moves later by `by`: the model's time zero has become a coordinating server's time.
    void ShiftTimes(double by);

    // A new plain queue "Copy_" + Name with this queue's members, entered at its tail now.
    std::unique_ptr<OrvekQueue> Copy() const;
    // Removes every member through Remove, each a departure.
    void Clear();
    // Copy, then Clear.
    std::unique_ptr<OrvekQueue> Move();

    const std::string& Name() const { return name_; }
    std::int32_t Length() const { return length_; }
    double StatisticsStart() const { return statisticsStart_; }
    double LastChange() const { return lastChange_; }
    double AvgLength() const { return avgLength_; } // up to LastChange
    // The average length up to the clock: the length has held since the last change.
    double AvgLengthUntilNow() const;
    std::int32_t MinLength() const { return minLength_; }
    std::int32_t MaxLength() const { return maxLength_; }
    double AvgWaitingTime() const { return avgWaitingTime_; }
    double MinWaitingTime() const { return minWaitingTime_; } // Never before any departure
    double MaxWaitingTime() const { return maxWaitingTime_; }
    // Departures that waited no time, and all departures: 64 bits, as a long run passes more
    // than 2^31 elements through a queue.
    std::int64_t DirectCount() const { return directCount_; }
    std::int64_t TotalPassed() const { return totalPassed_; }

    // The ring of members: from Head().Next() (first) to Head().Prev() (last).
    const TNode& Head() const { return head_; }
    // The queue's place in QueueRing; nullptr for the library's own queues.
    const TQueueLink* Link() const { return link_.get(); }

private:
    friend struct QueueRegistry;
    friend class OrvekElement;
    struct LibraryQueueTag {};
    // A queue of the library itself: neither traced, counted nor listed.
    OrvekQueue(std::string name, LibraryQueueTag);

    // A nil element (say the FirstElement of an empty queue) is misuse like any other.
    [[noreturn]] void NilArgument(const char* operation, const char* what) const;
    TNode* FindMembership(const OrvekElement* e) const;
    // Takes out a membership of an element that goes after the kernel: no departure, as
    // there is no clock to count it by.
    void ReleaseMembership(TNode* node);
    template <class Position, class TraceText> void Insert(OrvekElement* e, Position position, TraceText traceText);
    void TraceQueue(const std::string& name, const std::string& text) const;

    TNode head_{this};
    std::unique_ptr<TQueueLink> link_;
    bool counted_ = false; // counted in QueueCount
    bool claimers_ = false; // the library's queue of elements waiting for a resource (Claimers)
    std::string name_;
    std::int32_t length_ = 0;
    double statisticsStart_ = 0;
    double lastChange_ = 0;
    double avgLength_ = 0;
    std::int32_t minLength_ = 0;
    std::int32_t maxLength_ = 0;
    double avgWaitingTime_ = 0;
    double minWaitingTime_;
    double maxWaitingTime_ = 0;
    std::int64_t directCount_ = 0;
    std::int64_t totalPassed_ = 0;
};

} // namespace orvek
