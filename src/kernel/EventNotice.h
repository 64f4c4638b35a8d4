#pragma once
// An event notice: one per scheduled process, owned by the sequencing set.

#include <orvek/kernel/OrvekProcessElement.h>

#include <cstdint>

namespace orvek {

// One cache line each: the dispatcher touches a notice at scheduling, activation and release.
struct alignas(64) TEventNotice {
    enum Kind : std::uint8_t { OnTime = 0, OnState = 1 };

    OrvekProcessElement* Element = nullptr; // nullptr in a sentinel
    double Time = Never;
    TSavedStack Stack; // empty: the process starts from the beginning of Process

    // State list: circular through its sentinel.
    TEventNotice* Next = nullptr;
    TEventNotice* Prev = nullptr;
    std::uint64_t Serial = 0; // tells a reused notice from the one it was
    Kind NoticeKind = OnTime;
    bool Linked = false; // in its list (a removed time notice may still sit in the heap)
    bool InHeap = false; // its entry is still in the heap: it goes back to the pool when popped
};
static_assert(sizeof(TEventNotice) == 64);

} // namespace orvek
