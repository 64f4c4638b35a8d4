#include "kernel/StackPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <new>

#if defined(ORVEK_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace orvek {
namespace {

const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
constexpr std::size_t slabBytesWanted = 16u << 20;
// Mappings left for everything else the program maps (libraries, heap, windows, files).
constexpr std::size_t mappingsKeptForTheProgram = 8192;

std::size_t RoundToPages(std::size_t bytes) {
    return (bytes + pageSize - 1) / pageSize * pageSize;
}

std::size_t StacksPerSlab(std::size_t stride) {
    const std::size_t count = slabBytesWanted / stride;
    return count < 4 ? 4 : count;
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

} // namespace

std::size_t& StackPool::GuardBudget() {
    // A guard splits its slab's mapping: one more for the guard, one more for the stack above it.
    static std::size_t budget = [] {
        const std::size_t limit = MaxMapCount();
        return limit > mappingsKeptForTheProgram ? (limit - mappingsKeptForTheProgram) / 2 : 0;
    }();
    return budget;
}

StackPool::StackPool(std::size_t usableSize)
    : usableSize_(RoundToPages(usableSize < pageSize ? pageSize : usableSize)),
      stride_(pageSize + usableSize_), stacksPerSlab_(StacksPerSlab(stride_)) {}

StackPool::~StackPool() {
    for (const Slab& slab : slabs_)
        ::munmap(slab.base, pageSize + stacksPerSlab_ * stride_);
}

void StackPool::AddSlab() {
    const std::size_t bytes = pageSize + stacksPerSlab_ * stride_;
    // No reservation of swap: most of every stack is never touched.
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    char* base = static_cast<char*>(memory);
    // Huge pages would make every touched stack cost 2 MiB.
    ::madvise(base, bytes, MADV_NOHUGEPAGE);
    ::mprotect(base, pageSize, PROT_NONE); // the guard page below the lowest stack

    // A slab is guarded whole or not at all, so that its stacks need not be told apart.
    bool guarded = GuardBudget() >= stacksPerSlab_;
    for (std::size_t i = 0; guarded && i < stacksPerSlab_; ++i)
        guarded = ::mprotect(base + pageSize + i * stride_, pageSize, PROT_NONE) == 0;
    if (guarded) {
        GuardBudget() -= stacksPerSlab_;
    } else {
        // Out of mappings after all: the slab's stacks get red zones, which must read as zero.
        ::mprotect(base + pageSize, bytes - pageSize, PROT_READ | PROT_WRITE);
        GuardBudget() = 0;
    }
    const Slab slab{base, guarded};
    slabs_.insert(std::upper_bound(slabs_.begin(), slabs_.end(), base,
                                   [](const char* b, const Slab& s) { return b < s.base; }),
                  slab);
    // Hand out the lowest stacks last so that a new slab fills from the top.
    for (std::size_t i = 0; i < stacksPerSlab_; ++i)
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
    // zone below stays as it is: a guard, or a red zone that reads zero).
    if (free_.size() - released_ > WarmStacks) {
        char* top = free_[released_++];
        ::madvise(top - usableSize_, usableSize_, MADV_DONTNEED);
    }
}

// The zone is outside every stack: under AddressSanitizer an overrun leaves it poisoned.
__attribute__((no_sanitize("address"))) bool StackPool::RedZoneIntact(const StackBounds& bounds) {
    if (bounds.Guarded) return true;
    // The whole zone, not samples of it: a frame that writes sparsely (a local array of which
    // only a byte is used) can leave any single word alone. Untouched, the zone shares the
    // kernel's zero page, so reading it costs no memory.
    const auto* word = reinterpret_cast<const std::uint64_t*>(bounds.Limit - pageSize);
    const std::size_t words = pageSize / sizeof(std::uint64_t);
    std::uint64_t seen[8] = {};
    for (std::size_t i = 0; i < words; i += 8)
        for (std::size_t j = 0; j < 8; ++j)
            seen[j] |= word[i + j];
    return (seen[0] | seen[1] | seen[2] | seen[3] | seen[4] | seen[5] | seen[6] | seen[7]) == 0;
}

StackPool& StackPool::ForSize(std::size_t usableSize) {
    // Deliberately never destroyed: suspended processes may be unwound during static destruction.
    static auto* pools = new std::map<std::size_t, std::unique_ptr<StackPool>>();
    auto& pool = (*pools)[usableSize];
    if (!pool) pool = std::make_unique<StackPool>(usableSize);
    return *pool;
}

} // namespace orvek
