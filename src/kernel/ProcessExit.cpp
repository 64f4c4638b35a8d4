#include "kernel/ProcessExit.h"

#include <unwind.h>

#include <cstring>
#include <utility>

namespace orvek {
namespace {

// The return address of a frame lies in the word just below its caller's canonical frame
// address, and a frame whose size is fixed computes that address from the stack pointer:
// both hold on x86-64. Clang has no __builtin_dwarf_cfa.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
constexpr bool Supported = true;
#else
constexpr bool Supported = false;
#endif
constexpr int FramePointerRegister = 6; // rbp, in the DWARF numbering of x86-64

constexpr unsigned char Omitted = 0xff; // DW_EH_PE_omit

std::uintptr_t ReadWord(const char* address) {
    std::uintptr_t word;
    std::memcpy(&word, address, sizeof word);
    return word;
}

std::uint64_t ReadUleb128(const unsigned char*& p) {
    std::uint64_t value = 0;
    unsigned shift = 0;
    unsigned char byte = 0;
    do {
        byte = *p++;
        if (shift < 64) value |= std::uint64_t{byte & 0x7fu} << shift;
        shift += 7;
    } while (byte & 0x80);
    return value;
}

// A value of the call-site table, which holds offsets in one of these formats; false for any
// other encoding.
bool ReadSiteValue(unsigned char encoding, const unsigned char*& p, std::uint64_t& value) {
    auto fixed = [&](auto word) {
        std::memcpy(&word, p, sizeof word);
        p += sizeof word;
        value = word;
        return true;
    };
    switch (encoding) {
    case 0x01: // DW_EH_PE_uleb128 (g++)
        value = ReadUleb128(p);
        return true;
    case 0x02:
        return fixed(std::uint16_t{});
    case 0x03: // DW_EH_PE_udata4 (clang++)
        return fixed(std::uint32_t{});
    case 0x04:
        return fixed(std::uint64_t{});
    default:
        return false;
    }
}

// True when unwinding would not pass through this frame untouched: its call site has a
// landing pad (a destructor to run or a handler), or is missing from its table (where the
// personality ends the program), or the table is laid out in a way this reader leaves alone.
// Read as the C++ personality routine reads it.
bool StopsUnwinding(_Unwind_Context* context) {
    const auto* p = static_cast<const unsigned char*>(_Unwind_GetLanguageSpecificData(context));
    if (p == nullptr) return false; // no table: nothing to run here
    int beforeInstruction = 0;
    std::uintptr_t ip = _Unwind_GetIPInfo(context, &beforeInstruction);
    if (!beforeInstruction) --ip; // a return address: the call lies just before it
    const std::uintptr_t region = _Unwind_GetRegionStart(context);
    if (*p++ != Omitted) return true;    // landing pads counted from a base of their own
    if (*p++ != Omitted) ReadUleb128(p); // the offset of the type table
    const unsigned char siteEncoding = *p++;
    const std::uint64_t tableLength = ReadUleb128(p);
    const unsigned char* const end = p + tableLength;
    while (p < end) {
        std::uint64_t start = 0;
        std::uint64_t length = 0;
        std::uint64_t landingPad = 0;
        if (!ReadSiteValue(siteEncoding, p, start) || !ReadSiteValue(siteEncoding, p, length) ||
            !ReadSiteValue(siteEncoding, p, landingPad))
            return true;
        ReadUleb128(p);                 // the action
        if (ip < region + start) break; // the table is sorted: no site holds ip
        if (ip < region + start + length) return landingPad != 0;
    }
    return true;
}

// True when a frame may compute its canonical frame address `cfa` from its frame pointer
// (alloca, a variable-length array, a realigned stack, code built to keep frame pointers):
// its size at the call site may then vary, and return addresses would not pin its caller's
// frame down. A false alarm only costs the jump. `low` to `high` is live stack.
bool MayVaryInSize(std::uintptr_t framePointer, std::uintptr_t cfa, const char* low, const char* high) {
    if (framePointer + 2 * sizeof(void*) == cfa) return true; // push rbp; mov rbp, rsp
    // A realigned frame keeps its canonical frame address in the word below its frame pointer.
    // Code that does not keep a frame pointer leaves any value in it (zero, say): only a word
    // within the walked stack is read, compared without wrapping round.
    const auto lowest = reinterpret_cast<std::uintptr_t>(low);
    const auto highest = reinterpret_cast<std::uintptr_t>(high);
    if (framePointer < lowest + sizeof(void*) || framePointer > highest) return false;
    return ReadWord(reinterpret_cast<const char*>(framePointer) - sizeof(void*)) == cfa;
}

// One walk of the stack from the deciding frame out to the process entry. The unwinder shows
// each frame with its own call site but with its callee's canonical frame address, so a
// frame is judged when the next one shows where it ends.
struct Walk {
    const char* deciding;
    const char* entry;
    ExitRoutes::Route route;
    bool reachedEntry = false;
    // The frame seen last, waiting for its own canonical frame address.
    bool pendingStops = false;
    std::uintptr_t pendingFramePointer = 0;
};

_Unwind_Reason_Code Visit(_Unwind_Context* context, void* argument) {
    Walk& walk = *static_cast<Walk*>(argument);
    const char* calleeCfa = reinterpret_cast<const char*>(_Unwind_GetCFA(context));
    if (calleeCfa < walk.deciding) return _URC_NO_REASON; // the frames of the walk itself
    if (calleeCfa == walk.deciding) {
        if (!walk.route.returnAddresses.empty()) return _URC_END_OF_STACK; // not a stack as expected
    } else {
        if (walk.route.returnAddresses.empty()) return _URC_END_OF_STACK; // the deciding frame was not seen
        if (calleeCfa > walk.entry) {
            walk.reachedEntry = true; // the frame seen last holds the entry
            return _URC_END_OF_STACK;
        }
        if (walk.pendingStops ||
            MayVaryInSize(walk.pendingFramePointer, reinterpret_cast<std::uintptr_t>(calleeCfa),
                          walk.deciding, walk.entry))
            return _URC_END_OF_STACK;
    }
    // The return address into this frame lies just below its callee's canonical frame address.
    const char* slot = calleeCfa - sizeof(std::uintptr_t);
    walk.route.returnAddresses.push_back({static_cast<std::uintptr_t>(walk.entry - slot),
                                          static_cast<std::uintptr_t>(_Unwind_GetIP(context))});
    walk.pendingStops = StopsUnwinding(context);
    walk.pendingFramePointer = _Unwind_GetGR(context, FramePointerRegister);
    return _URC_NO_REASON;
}

[[maybe_unused]] bool Holds(const ExitRoutes::Route& route, const char* entry) {
    for (const ExitRoutes::Slot& slot : route.returnAddresses)
        if (ReadWord(entry - slot.below) != slot.value) return false;
    return true;
}

} // namespace

void ExitRoutes::LeaveIfNothingToUnwind(ProcessEntry& entry) {
    if constexpr (Supported) {
        const char* base = reinterpret_cast<const char*>(&entry);
        const char* deciding = static_cast<const char*>(__builtin_dwarf_cfa());
        const auto depth = static_cast<std::uintptr_t>(base - deciding);
        // The same return addresses at the same places mean the same frames: each frame on
        // the way has a fixed size at its call site, so the first one's place and return
        // address fix where the next one lies, and so on out to the entry.
        const Route* known = nullptr;
        for (const Route& route : routes_) {
            if (route.depth == depth && Holds(route, base)) {
                known = &route;
                break;
            }
        }
        if (known == nullptr) known = &Learn(base, deciding);
        if (known->jump) _longjmp(entry.start, 1);
    }
}

const ExitRoutes::Route& ExitRoutes::Learn(const char* entry, const char* deciding) {
    Walk walk{deciding, entry, {static_cast<std::uintptr_t>(entry - deciding), false, {}}, false, false, 0};
    _Unwind_Backtrace(Visit, &walk);
    walk.route.jump = walk.reachedEntry;
    if (routes_.size() < Capacity) return routes_.emplace_back(std::move(walk.route));
    Route& replaced = routes_[replaceNext_];
    replaceNext_ = (replaceNext_ + 1) % Capacity;
    replaced = std::move(walk.route);
    return replaced;
}

} // namespace orvek
