#include "kernel/StackPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <new>

#if defined(ORVEK_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#ifndef MADV_GUARD_INSTALL
#define MADV_GUARD_INSTALL 102 // Linux 6.13; older headers lack it, older kernels refuse it
#endif
#ifndef MADV_GUARD_REMOVE
#define MADV_GUARD_REMOVE 103
#endif

namespace orvek {
namespace {

const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
// The first slab of a pool holds about 16 MiB of stacks, each later one twice as much up to
// 1 GiB: a small model maps little, and a million processes take a hundred slabs or so.
constexpr std::size_t firstSlabBytes = 16u << 20;
constexpr std::size_t largestSlabGrowth = 6;

std::size_t RoundToPages(std::size_t bytes) {
    return (bytes + pageSize - 1) / pageSize * pageSize;
}

std::size_t MaxMapCount() {
    std::size_t count = 65530; // the usual default, when the limit cannot be read
    if (std::FILE* file = std::fopen("/proc/sys/vm/max_map_count", "r")) {
        unsigned long long value = 0;
        if (std::fscanf(file, "%llu", &value) == 1) count = static_cast<std::size_t>(value);
        std::fclose(file);
    }
    return count;
}

// Makes the zone of every stack of a slab (and the page below the lowest) a guard region;
// false, with none left, where the system has no guard regions.
bool InstallGuardRegions(char* base, std::size_t stacks, std::size_t stride) {
    for (std::size_t i = 0; i <= stacks; ++i) {
        // The zone of stack i lies at its start; i == stacks is the slab's own page below them all.
        char* zone = i == stacks ? base : base + pageSize + i * stride;
        if (::madvise(zone, pageSize, MADV_GUARD_INSTALL) != 0) {
            ::madvise(base, pageSize + stacks * stride, MADV_GUARD_REMOVE);
            return false;
        }
    }
    return true;
}

} // namespace

bool& StackPool::UseGuardRegions() {
    static bool use = true; // until the first slab finds out otherwise
    return use;
}

std::size_t& StackPool::MappingBudget() {
    static std::size_t budget = [] {
        const std::size_t limit = MaxMapCount();
        return limit > MappingsKeptForTheProgram ? limit - MappingsKeptForTheProgram : 0;
    }();
    return budget;
}

StackPool::StackPool(std::size_t usableSize)
    : usableSize_(RoundToPages(usableSize < pageSize ? pageSize : usableSize)),
      stride_(pageSize + usableSize_) {}

StackPool::~StackPool() {
    for (const Slab& slab : slabs_)
        ::munmap(slab.base, slab.bytes);
}

void StackPool::AddSlab() {
    const std::size_t wanted = firstSlabBytes << std::min(slabs_.size(), largestSlabGrowth);
    const std::size_t stacks = std::max<std::size_t>(4, wanted / stride_);
    const std::size_t bytes = pageSize + stacks * stride_;
    std::size_t& budget = MappingBudget();
    // The slab itself, and without guard regions the guard page below its lowest stack,
    // which splits the mapping in two.
    if (budget < 2) throw std::bad_alloc();
    // No reservation of swap: most of every stack is never touched.
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    char* base = static_cast<char*>(memory);
    budget -= 1;
    // Huge pages would make every touched stack cost 2 MiB.
    ::madvise(base, bytes, MADV_NOHUGEPAGE);

    bool guarded = UseGuardRegions() && InstallGuardRegions(base, stacks, stride_);
    if (!guarded) {
        UseGuardRegions() = false;
        ::mprotect(base, pageSize, PROT_NONE);
        budget -= 1;
        // A slab is guarded whole or not at all, so that its stacks need not be told apart.
        // Each guard page splits the mapping: one more for the guard, one for the stack above it.
        guarded = budget >= 2 * stacks;
        for (std::size_t i = 0; guarded && i < stacks; ++i)
            guarded = ::mprotect(base + pageSize + i * stride_, pageSize, PROT_NONE) == 0;
        if (guarded) {
            budget -= 2 * stacks;
        } else {
            // Out of mappings after all: the slab's stacks get red zones, never to be touched.
            ::mprotect(base + pageSize, bytes - pageSize, PROT_READ | PROT_WRITE);
        }
    }
    const Slab slab{base, bytes, guarded};
    slabs_.insert(std::upper_bound(slabs_.begin(), slabs_.end(), base,
                                   [](const char* b, const Slab& s) { return b < s.base; }),
                  slab);
    // Hand out the lowest stacks last so that a new slab fills from the top.
    for (std::size_t i = 0; i < stacks; ++i)
        free_.push_back(base + pageSize + (i + 1) * stride_);
    released_ = free_.size(); // a new slab is only ever added to an empty list
}

StackBounds StackPool::BoundsOf(char* top) const {
    const auto after = std::upper_bound(slabs_.begin(), slabs_.end(), top,
                                        [](const char* t, const Slab& s) { return t <= s.base; });
    const Slab& slab = *(after - 1);
    return StackBounds{slab.base, top - usableSize_, top, slab.guarded};
}

StackBounds StackPool::Allocate() {
    if (free_.empty()) AddSlab();
    char* top = free_.back();
    free_.pop_back();
    if (released_ > free_.size()) released_ = free_.size();
#if defined(ORVEK_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(top - usableSize_, usableSize_);
#endif
    return BoundsOf(top);
}

void StackPool::Deallocate(const boost::context::stack_context& stack) {
    free_.push_back(static_cast<char*>(stack.sp));
    // The list is used from its end, so the stacks deepest in it are the coldest. A model
    // whose processes come and go keeps fewer than WarmStacks free and never gets here; one
    // whose crowd ends gives back one stack per stack returned, each usable page of it (the
    // zone below stays as it is).
    if (free_.size() - released_ > WarmStacks) {
        char* top = free_[released_++];
        ::madvise(top - usableSize_, usableSize_, MADV_DONTNEED);
    }
}

bool StackPool::ZoneUntouched(const StackBounds& bounds) {
    // Nothing of ours ever reads or writes the zone, so its page is resident only when an
    // overrun touched it: a write, a read, or the probe (a write of what is there) by which
    // code built with -fstack-clash-protection steps through a big frame. Its contents could
    // not tell a probe apart from an untouched page.
    unsigned char resident = 0;
    if (::mincore(bounds.Limit - pageSize, pageSize, &resident) != 0) return true;
    return (resident & 1) == 0;
}

StackPool& StackPool::ForSize(std::size_t usableSize) {
    // Deliberately never destroyed: suspended processes may be unwound during static destruction.
    static auto* pools = new std::map<std::size_t, std::unique_ptr<StackPool>>();
    auto& pool = (*pools)[usableSize];
    if (!pool) pool = std::make_unique<StackPool>(usableSize);
    return *pool;
}

} // namespace orvek
