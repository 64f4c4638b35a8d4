#pragma once
// Process stacks carved out of large slabs.
//
// Models with a million processes take their stacks from slabs: one mapping holds many
// stacks, and slabs grow as the crowd does, so that the pools make a few hundred memory
// mappings whatever the number of processes. Below every stack lies one page that no stack
// uses, its zone, and what the zone is depends on what the system offers:
// - a guard region (Linux 6.13 and later): any access faults, at no cost in mappings, so
//   every stack has one;
// - otherwise a guard page (PROT_NONE) while the program's mapping budget allows it (each
//   one splits its slab, costing two of the vm.max_map_count mappings Linux allows);
// - beyond that a red zone, never read or written by the pool: any access to it (a write,
//   a stack-clash probe, a read) makes its page resident, which the check at every
//   suspension and at the end of the process sees. A frame that jumps the zone without
//   touching it is caught only where code is built without -fstack-clash-protection.
// On a fault in a guard, the kernel's fault handler reports the overflow naming the element.

#include <orvek/kernel/StackBounds.h>

#include <boost/context/stack_context.hpp>

#include <cstddef>
#include <vector>

namespace orvek {

class StackPool {
public:
    // The largest StackSize() a process may ask for.
    static constexpr std::size_t MaxUsableSize = std::size_t{1} << 30;
    // How many returned stacks keep their pages.
    static constexpr std::size_t WarmStacks = 256;
    // Mappings left for everything else the program maps (libraries, heap, threads, windows, files).
    static constexpr std::size_t MappingsKeptForTheProgram = 8192;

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

    // False when something has touched the red zone of an unguarded stack.
    static bool RedZoneIntact(const StackBounds& bounds) { return bounds.Guarded || ZoneUntouched(bounds); }

    // The pool for stacks of this usable size; pools live as long as the program.
    static StackPool& ForSize(std::size_t usableSize);

    // Whether zones become guard regions; found out by the first slab. Tests turn it off to
    // reach the guard pages and red zones of systems without guard regions.
    static bool& UseGuardRegions();
    // How many more mappings the pools may make; set by the first pool from the system's
    // limit. Tests lower it to reach the red zones.
    static std::size_t& MappingBudget();

private:
    struct Slab {
        char* base;
        std::size_t bytes;
        bool guarded;
    };
    void AddSlab();
    static bool ZoneUntouched(const StackBounds& bounds);
    StackBounds BoundsOf(char* top) const;

    std::size_t usableSize_;
    std::size_t stride_;      // zone + usable stack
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
