#include "SequencingSet.h"

#include <utility>

namespace orvek {

SequencingSet::SequencingSet() {
    timeSentinel_.Time = Never;
    stateSentinel_.Time = Never;
    stateSentinel_.NoticeKind = EventNotice::OnState;
    stateSentinel_.Next = stateSentinel_.Prev = &stateSentinel_;
}

SequencingSet::~SequencingSet() {
    Clear();
}

EventNotice* SequencingSet::Allocate(OrvekProcessElement* element, double time, EventNotice::Kind kind,
                                     SavedStack&& stack) {
    if (free_.empty()) {
        constexpr std::size_t chunkSize = 1024;
        chunks_.push_back(std::make_unique<EventNotice[]>(chunkSize));
        for (std::size_t i = chunkSize; i-- > 0;)
            free_.push_back(&chunks_.back()[i]);
    }
    EventNotice* notice = free_.back();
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

void SequencingSet::Release(EventNotice* notice) {
    notice->Linked = false;
    notice->Element = nullptr;
    notice->Stack = SavedStack(); // a process still held here is discarded
    free_.push_back(notice);
}

void SequencingSet::ScheduleOnTime(OrvekProcessElement* element, double time, double clock,
                                   SavedStack&& stack) {
    EventNotice* notice = Allocate(element, time, EventNotice::OnTime, std::move(stack));
    element->Status = esScheduledOnTime;
    element->EventTime = time;
    HeapPush({time < clock ? clock : time, ++insertions_, notice});
}

void SequencingSet::ScheduleOnState(OrvekProcessElement* element, bool atTail, double clock,
                                    SavedStack&& stack) {
    EventNotice* notice = Allocate(element, clock, EventNotice::OnState, std::move(stack));
    element->Status = esScheduledOnState;
    // A process that goes back into standby during a pass keeps its place: it goes before
    // the notice that the pass takes next, so it is not examined twice in one pass.
    LinkBefore(notice, (atTail || scanNext_ == nullptr) ? &stateSentinel_ : scanNext_);
    element->EventTime = clock;
}

void SequencingSet::LinkBefore(EventNotice* notice, EventNotice* before) {
    notice->Next = before;
    notice->Prev = before->Prev;
    before->Prev->Next = notice;
    before->Prev = notice;
}

EventNotice* SequencingSet::Unschedule(OrvekProcessElement* element) {
    EventNotice* notice = element->notice_;
    if (notice) Unlink(notice);
    return notice;
}

void SequencingSet::Unlink(EventNotice* notice) {
    if (notice->NoticeKind == EventNotice::OnState) {
        if (scanNext_ == notice) scanNext_ = notice->Next;
        notice->Prev->Next = notice->Next;
        notice->Next->Prev = notice->Prev;
    } else {
        HeapRemove(notice->HeapIndex);
    }
    notice->Linked = false;
    notice->Element->notice_ = nullptr;
}

EventNotice* SequencingSet::SelectNext(double clock) {
    EventNotice* chosen;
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

void SequencingSet::ShiftTimes(double offset) {
    for (HeapEntry& entry : heap_) {
        if (entry.notice->Time >= Never) continue;
        entry.notice->Time += offset;
        entry.notice->Element->EventTime = entry.notice->Time;
        entry.key += offset;
    }
    // The order among the shifted notices stays; notices at never stay last. Rebuild to be safe.
    for (std::size_t i = heap_.size() / 2; i-- > 0;)
        SiftDown(i);
}

void SequencingSet::Clear() {
    while (!heap_.empty()) {
        EventNotice* notice = heap_.back().notice;
        heap_.pop_back();
        notice->Linked = false;
        notice->Element->notice_ = nullptr;
        Release(notice);
    }
    while (stateSentinel_.Next != &stateSentinel_) {
        EventNotice* notice = stateSentinel_.Next;
        Unlink(notice);
        Release(notice);
    }
    scanning_ = false;
    scanNext_ = nullptr;
}

void SequencingSet::HeapPush(const HeapEntry& entry) {
    heap_.push_back(entry);
    entry.notice->HeapIndex = heap_.size() - 1;
    SiftUp(heap_.size() - 1);
}

void SequencingSet::HeapRemove(std::size_t index) {
    const HeapEntry last = heap_.back();
    heap_.pop_back();
    if (index == heap_.size()) return;
    Place(index, last);
    if (index > 0 && last < heap_[(index - 1) / 2])
        SiftUp(index);
    else
        SiftDown(index);
}

void SequencingSet::SiftUp(std::size_t index) {
    const HeapEntry entry = heap_[index];
    while (index > 0) {
        const std::size_t parent = (index - 1) / 2;
        if (!(entry < heap_[parent])) break;
        Place(index, heap_[parent]);
        index = parent;
    }
    Place(index, entry);
}

void SequencingSet::SiftDown(std::size_t index) {
    const HeapEntry entry = heap_[index];
    const std::size_t size = heap_.size();
    for (;;) {
        std::size_t child = 2 * index + 1;
        if (child >= size) break;
        if (child + 1 < size && heap_[child + 1] < heap_[child]) ++child;
        if (!(heap_[child] < entry)) break;
        Place(index, heap_[child]);
        index = child;
    }
    Place(index, entry);
}

} // namespace orvek
