#pragma once
// The sequencing set: the time list (by time, first in first out among equal times) and the
// state list (in order of next examination), with the dispatcher's choice of the next notice.
//
// The time list is a 4-ary heap keyed by (time, insertion number): insertion and taking the
// first notice cost O(log n), and an element finds its notice in O(1) through its own
// pointer. A notice taken out elsewhere (interrupt, stop) is only marked; its heap entry is
// dropped when it comes to the top, or when such entries fill half the heap. The order is
// the one of a sorted linear list that inserts after all notices of equal time. A time
// below the clock (a negative hold) is taken as the clock: the notice comes after the
// notices already waiting at the current time, and its activation leaves the clock as it is.

#include "kernel/EventNotice.h"

#include <memory>
#include <vector>

namespace orvek {

class SequencingSet {
public:
    SequencingSet();
    ~SequencingSet();
    SequencingSet(const SequencingSet&) = delete;
    SequencingSet& operator=(const SequencingSet&) = delete;

    // Both take `stack` as the notice's saved stack and set the element's status and event time.
    void ScheduleOnTime(OrvekProcessElement* element, double time, double clock, TSavedStack&& stack);
    void ScheduleOnState(OrvekProcessElement* element, bool atTail, double clock, TSavedStack&& stack);

    // Takes the element's notice out of its list (moving a pass on past it) and hands it over.
    TEventNotice* Unschedule(OrvekProcessElement* element);
    // Takes a notice out of its list; the caller releases it.
    void Unlink(TEventNotice* notice);
    // Returns a notice to the pool; its saved stack, if still there, is discarded (unwound).
    void Release(TEventNotice* notice);

    // The dispatcher's choice: the state notices one pass at a time, then one time notice.
    TEventNotice* SelectNext(double clock);

    TEventNotice* FirstTimeNotice() {
        while (!heap_.empty() && !heap_.front().notice->Linked)
            PopTop();
        return heap_.empty() ? &timeSentinel_ : heap_.front().notice;
    }
    bool IsTimeSentinel(const TEventNotice* notice) const { return notice == &timeSentinel_; }
    bool StillChosen(const TEventNotice* notice, std::uint64_t serial) const {
        return notice == &timeSentinel_ || (notice->Linked && notice->Serial == serial);
    }

    // Moves every time notice except those at the never time later by `by` (a coordinating
    // server's greeting makes the model's time zero its own time).
    void ShiftTimes(double by);

    // Releases every notice (kernel shut-down); their processes are unwound.
    void Clear();

private:
    struct HeapEntry {
        double key;
        std::uint64_t order;
        TEventNotice* notice;
        bool operator<(const HeapEntry& other) const {
            return key < other.key || (key == other.key && order < other.order);
        }
    };

    static constexpr std::size_t Arity = 4;

    TEventNotice* Allocate(OrvekProcessElement* element, double time, TEventNotice::Kind kind,
                           TSavedStack&& stack);
    void Recycle(TEventNotice* notice);
    void LeaveHeap(TEventNotice* notice);
    void HeapPush(const HeapEntry& entry);
    void PopTop();
    void DropRemovedEntries();
    void SiftUp(std::size_t index);
    void SiftDown(std::size_t index);
    void LinkBefore(TEventNotice* notice, TEventNotice* before);

    std::vector<HeapEntry> heap_;
    std::size_t removedInHeap_ = 0;
    std::uint64_t insertions_ = 0;
    TEventNotice timeSentinel_;
    TEventNotice stateSentinel_;
    bool scanning_ = false;
    TEventNotice* scanNext_ = nullptr;

    std::vector<std::unique_ptr<TEventNotice[]>> chunks_;
    std::vector<TEventNotice*> free_;
    std::uint64_t serials_ = 0;
};

} // namespace orvek
