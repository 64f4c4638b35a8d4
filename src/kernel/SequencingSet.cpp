#include "kernel/SequencingSet.h"

#include <utility>

namespace orvek {

SequencingSet::SequencingSet() {
    timeSentinel_.Time = Never;
    stateSentinel_.Time = Never;
    stateSentinel_.NoticeKind = TEventNotice::OnState;
    stateSentinel_.Next = stateSentinel_.Prev = &stateSentinel_;
}

SequencingSet::~SequencingSet() {
    Clear();
}

TEventNotice* SequencingSet::Allocate(OrvekProcessElement* element, double time, TEventNotice::Kind kind,
                                      TSavedStack&& stack) {
    if (free_.empty()) {
        constexpr std::size_t chunkSize = 1024;
        chunks_.push_back(std::make_unique<TEventNotice[]>(chunkSize));
        for (std::size_t i = chunkSize; i-- > 0;)
            free_.push_back(&chunks_.back()[i]);
    }
    TEventNotice* notice = free_.back();
    free_.pop_back();
    notice->Element = element;
    notice->Time = time;
    notice->NoticeKind = kind;
    notice->Stack = std::move(stack);
    notice->Serial = ++serials_;
    notice->Linked = true;
    element->notice_ = notice;
    return notice;
}

void SequencingSet::Release(TEventNotice* notice) {
    notice->Linked = false;
    notice->Element = nullptr;
    notice->Stack = TSavedStack(); // a process still held here is discarded
    if (!notice->InHeap) Recycle(notice);
}

void SequencingSet::Recycle(TEventNotice* notice) {
    free_.push_back(notice);
}

void SequencingSet::ScheduleOnTime(OrvekProcessElement* element, double time, double clock,
                                   TSavedStack&& stack) {
    // A time below the clock (a negative hold) is taken as the clock: the clock never goes back.
    if (time < clock) time = clock;
    TEventNotice* notice = Allocate(element, time, TEventNotice::OnTime, std::move(stack));
    element->Status = esScheduledOnTime;
    element->EventTime = time;
    notice->InHeap = true;
    HeapPush({time, ++insertions_, notice});
}

void SequencingSet::ScheduleOnState(OrvekProcessElement* element, bool atTail, double clock,
                                    TSavedStack&& stack) {
    TEventNotice* notice = Allocate(element, clock, TEventNotice::OnState, std::move(stack));
    element->Status = esScheduledOnState;
    // A process that goes back into standby during a pass keeps its place: it goes before
    // the notice that the pass takes next, so it is not examined twice in one pass.
    LinkBefore(notice, (atTail || scanNext_ == nullptr) ? &stateSentinel_ : scanNext_);
    element->EventTime = clock;
}

void SequencingSet::LinkBefore(TEventNotice* notice, TEventNotice* before) {
    notice->Next = before;
    notice->Prev = before->Prev;
    before->Prev->Next = notice;
    before->Prev = notice;
}

TEventNotice* SequencingSet::Unschedule(OrvekProcessElement* element) {
    TEventNotice* notice = element->notice_;
    if (notice) Unlink(notice);
    return notice;
}

void SequencingSet::Unlink(TEventNotice* notice) {
    if (notice->NoticeKind == TEventNotice::OnState) {
        if (scanNext_ == notice) scanNext_ = notice->Next;
        notice->Prev->Next = notice->Next;
        notice->Next->Prev = notice->Prev;
    } else {
        // Left in the heap, marked: dropped when it reaches the top, or replaced by the next
        // insertion when it is the top (the activated notice, usually).
        ++removedInHeap_;
    }
    notice->Linked = false;
    notice->Element->notice_ = nullptr;
}

TEventNotice* SequencingSet::SelectNext(double clock) {
    TEventNotice* chosen;
    if (stateSentinel_.Next == &stateSentinel_) {
        scanning_ = false;
        scanNext_ = nullptr;
        chosen = FirstTimeNotice();
    } else if (!scanning_) {
        chosen = stateSentinel_.Next;
        scanning_ = true;
        scanNext_ = chosen->Next;
    } else if (scanNext_ == &stateSentinel_) {
        scanning_ = false;
        scanNext_ = nullptr;
        chosen = FirstTimeNotice();
    } else {
        chosen = scanNext_;
        scanNext_ = chosen->Next;
    }
    if (scanning_) chosen->Time = clock;
    return chosen;
}

void SequencingSet::Clear() {
    while (!heap_.empty()) {
        TEventNotice* notice = heap_.back().notice;
        heap_.pop_back();
        if (notice->Linked) {
            notice->InHeap = false;
            notice->Linked = false;
            notice->Element->notice_ = nullptr;
            Release(notice);
        } else {
            LeaveHeap(notice);
        }
    }
    while (stateSentinel_.Next != &stateSentinel_) {
        TEventNotice* notice = stateSentinel_.Next;
        Unlink(notice);
        Release(notice);
    }
    scanning_ = false;
    scanNext_ = nullptr;
}

void SequencingSet::HeapPush(const HeapEntry& entry) {
    if (!heap_.empty() && !heap_.front().notice->Linked) {
        // A process that holds right after its activation: its new notice takes the place
        // of the old one at the top, and one sift does the work of a removal and an insertion.
        LeaveHeap(heap_.front().notice);
        heap_.front() = entry;
        SiftDown(0);
        return;
    }
    if (removedInHeap_ > 1024 && removedInHeap_ > heap_.size() / 2) DropRemovedEntries();
    heap_.push_back(entry);
    SiftUp(heap_.size() - 1);
}

void SequencingSet::PopTop() {
    TEventNotice* top = heap_.front().notice;
    heap_.front() = heap_.back();
    heap_.pop_back();
    if (!heap_.empty()) SiftDown(0);
    LeaveHeap(top);
}

// A notice's entry leaves the heap. One taken out while it waited there goes back to the
// pool now if it has been released already, or when it is released.
void SequencingSet::LeaveHeap(TEventNotice* notice) {
    notice->InHeap = false;
    if (notice->Linked) return;
    --removedInHeap_;
    if (notice->Element == nullptr) Recycle(notice);
}

void SequencingSet::ShiftTimes(double by) {
    for (HeapEntry& entry : heap_) {
        TEventNotice* notice = entry.notice;
        if (!notice->Linked || notice->Time == Never) continue;
        notice->Time += by;
        entry.key = notice->Time;
        if (notice->Element != nullptr) notice->Element->EventTime = notice->Time;
    }
    // Rounding can make two times equal whose insertion order is the other way round.
    for (std::size_t i = heap_.size() / Arity + 1; i-- > 0;)
        if (i < heap_.size()) SiftDown(i);
}

// Many notices taken out and still waiting in the heap: rebuild it without them.
void SequencingSet::DropRemovedEntries() {
    std::size_t kept = 0;
    for (const HeapEntry& entry : heap_) {
        if (entry.notice->Linked)
            heap_[kept++] = entry;
        else
            LeaveHeap(entry.notice);
    }
    heap_.resize(kept);
    for (std::size_t i = heap_.size() / Arity + 1; i-- > 0;)
        if (i < heap_.size()) SiftDown(i);
}

void SequencingSet::SiftUp(std::size_t index) {
    const HeapEntry entry = heap_[index];
    while (index > 0) {
        const std::size_t parent = (index - 1) / Arity;
        if (!(entry < heap_[parent])) break;
        heap_[index] = heap_[parent];
        index = parent;
    }
    heap_[index] = entry;
}

void SequencingSet::SiftDown(std::size_t index) {
    const HeapEntry entry = heap_[index];
    const std::size_t size = heap_.size();
    for (;;) {
        const std::size_t first = Arity * index + 1;
        if (first >= size) break;
        const std::size_t last = first + Arity < size ? first + Arity : size;
        std::size_t child = first;
        for (std::size_t c = first + 1; c < last; ++c)
            if (heap_[c] < heap_[child]) child = c;
        if (!(heap_[child] < entry)) break;
        heap_[index] = heap_[child];
        index = child;
    }
    heap_[index] = entry;
}

} // namespace orvek
