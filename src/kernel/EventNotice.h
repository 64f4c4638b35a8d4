#pragma once
// An event notice: one per scheduled process, owned by the sequencing set.

#include "OrvekProcessElement.h"

#include <cstdint>

namespace orvek {

struct EventNotice {
    enum Kind : std::uint8_t { OnTime = 0, OnState = 1 };

    OrvekProcessElement* Element = nullptr; // nullptr in a sentinel
    double Time = Never;
    Kind NoticeKind = OnTime;
    SavedStack Stack; // empty: the process starts from the beginning of Process

    // State list: circular through its sentinel. Time list: position in the heap.
    EventNotice* Next = nullptr;
    EventNotice* Prev = nullptr;
    std::size_t HeapIndex = 0;
    std::uint64_t Serial = 0; // tells a reused notice from the one it was
    bool Linked = false;
};

} // namespace orvek
