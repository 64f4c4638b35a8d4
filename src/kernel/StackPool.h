#pragma once
// Process stacks carved out of large slabs.
//
// Models with 100,000 processes and more take their stacks from slabs: one mapping holds
// many stacks. Below every stack lies one page that no stack uses. While the program's
// memory mappings allow it (each guard splits a slab, costing two mappings, and Linux
// limits a process to vm.max_map_count of them), that page is a guard page: any access
// faults, and the kernel's fault handler reports the overflow naming the element. Code
// built with -fstack-clash-protection touches every page a frame grows by, so no frame
// jumps a guard. Stacks beyond that budget keep the page as a red zone instead: it stays
// zero (untouched, it costs no memory) and is checked whole at every suspension, which
// finds every overrun that wrote into it, but not a frame bigger than the zone that
// jumped it without writing there.

#include <boost/context/stack_context.hpp>

#include <cstddef>
#include <vector>

namespace orvek {

// Where a process stack lies: usable bytes from Limit up to Top, the page below it a guard
// or a red zone, and Floor the lowest address of its slab (an overrun that runs through
// unguarded neighbours ends at the slab's own guard page there).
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

class StackPool {
public:
    // The largest StackSize() a process may ask for.
    static constexpr std::size_t MaxUsableSize = std::size_t{1} << 30;

    // Usable bytes per stack (rounded up to whole pages), 1 to MaxUsableSize.
    explicit StackPool(std::size_t usableSize);
    ~StackPool();
    StackPool(const StackPool&) = delete;
    StackPool& operator=(const StackPool&) = delete;

    // Throws std::bad_alloc when no slab can be mapped.
    StackBounds Allocate();
    // Takes the stack back. The most recently returned stacks keep their pages for the next
    // processes; the pages of the others go back to the system, so that the memory of a
    // crowd of processes that ended does not stay with the program.
    void Deallocate(const boost::context::stack_context& stack);

    // How many returned stacks keep their pages.
    static constexpr std::size_t WarmStacks = 256;

    // False when something has written into the red zone of an unguarded stack.
    static bool RedZoneIntact(const StackBounds& bounds);

    // The pool for stacks of this usable size; pools live as long as the program.
    static StackPool& ForSize(std::size_t usableSize);

    // How many more stacks may get a guard page; set by the first pool from the system's
    // limit on memory mappings. Tests lower it to reach the unguarded stacks.
    static std::size_t& GuardBudget();

private:
    struct Slab {
        char* base;
        bool guarded;
    };
    void AddSlab();
    StackBounds BoundsOf(char* top) const;

    std::size_t usableSize_;
    std::size_t stride_; // zone + usable stack
    std::size_t stacksPerSlab_;
    std::vector<Slab> slabs_; // by base address
    std::vector<char*> free_; // stack tops ready for reuse, the next one last
    // free_[0, released_) hold no pages: given back, or never touched.
    std::size_t released_ = 0;
};

// The stack allocator handed to boost::context::fiber: a non-owning handle on a pool that
// also tells its owner where the stack it gave out lies (for the overflow checks).
class PooledStack {
public:
    PooledStack(StackPool& pool, StackBounds& bounds) : pool_(&pool), bounds_(&bounds) {}
    boost::context::stack_context allocate() {
        *bounds_ = pool_->Allocate();
        boost::context::stack_context stack;
        stack.sp = bounds_->Top;
        stack.size = static_cast<std::size_t>(bounds_->Top - bounds_->Limit);
        return stack;
    }
    void deallocate(boost::context::stack_context& stack) { pool_->Deallocate(stack); }

private:
    StackPool* pool_;
    StackBounds* bounds_;
};

} // namespace orvek
