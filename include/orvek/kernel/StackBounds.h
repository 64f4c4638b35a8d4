#pragma once
// Where a process stack lies, as the kernel's overflow checks see it.

namespace orvek {

// Where a process stack lies: usable bytes from Limit up to Top, the page below it its zone,
// and Floor the lowest address of its slab (an overrun that runs through unguarded
// neighbours ends at the slab's own guard there).
struct StackBounds {
    char* Floor = nullptr;
    char* Limit = nullptr;
    char* Top = nullptr;
    bool Guarded = false;

    // True for an address that a process running past the end of this stack reaches.
    bool Overran(const void* address) const {
        const char* a = static_cast<const char*>(address);
        return a >= Floor && a < Limit;
    }
};

} // namespace orvek
