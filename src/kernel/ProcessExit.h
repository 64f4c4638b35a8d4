#pragma once
// Ending a process without unwinding it (kernel-internal).
//
// A process that finishes (Finish, FinishAndDestroy) is otherwise unwound like a discarded
// one: resumed once more to throw ProcessDiscarded from its last statement, one exception per
// finished process. When no frame between the statement and the start of the process has a
// landing pad (a destructor to run or a catch) at its call site, unwinding would run nothing,
// and the frames are left by a jump to where the process began instead, which ends the fiber
// as a return from Process does. The answer for each way the statement was reached is learnt
// once from the unwinder's tables and recognised afterwards by the return addresses on the
// stack: a few loads instead of an exception.
//
// Only frames whose size is fixed at their call site are left that way (x86-64 code that
// keeps no frame pointer): the return addresses then pin the whole chain of frames down.
// Anything else (frames with a frame pointer, as in unoptimised builds, or a table this
// reader does not know) is unwound as before.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvek {

// Where a running process began: the frame below which its Process runs.
struct ProcessEntry {
    std::jmp_buf start;
};

// The ways out of a process learnt so far, each with its verdict. Part of the kernel.
class ExitRoutes {
public:
    // Jumps to `entry` when nothing on the stack between the caller and `entry` needs
    // unwinding (the caller's own frame must hold nothing to destroy); returns otherwise.
    [[gnu::noinline]] void LeaveIfNothingToUnwind(ProcessEntry& entry);

    // Routes remembered at most: a model ends its processes in a few places.
    static constexpr std::size_t Capacity = 64;

    // One word on the stack that a route expects: the return address `value` at `below`
    // bytes under the process entry.
    struct Slot {
        std::uintptr_t below;
        std::uintptr_t value;
    };
    struct Route {
        std::uintptr_t depth; // bytes from the entry down to the deciding frame
        bool jump;            // nothing on the way needs unwinding
        std::vector<Slot> returnAddresses;
    };

private:
    [[gnu::noinline]] const Route& Learn(const char* entry, const char* deciding);

    std::vector<Route> routes_;
    std::size_t replaceNext_ = 0;
};

} // namespace orvek
