#include "StackPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <new>

#if defined(ORVEK_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace orvek {
namespace {

const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
constexpr std::size_t redZoneSize = 4096;
constexpr std::size_t slabBytesWanted = 16u << 20;

std::size_t RoundToPages(std::size_t bytes) {
    return (bytes + pageSize - 1) / pageSize * pageSize;
}

std::size_t StacksPerSlab(std::size_t stride) {
    const std::size_t count = slabBytesWanted / stride;
    return count < 4 ? 4 : count;
}

} // namespace

StackPool::StackPool(std::size_t usableSize)
    : usableSize_(RoundToPages(usableSize < pageSize ? pageSize : usableSize)),
      stride_(RoundToPages(redZoneSize) + usableSize_) {}

StackPool::~StackPool() {
    const std::size_t bytes = pageSize + StacksPerSlab(stride_) * stride_;
    for (char* slab : slabs_)
        ::munmap(slab, bytes);
}

void StackPool::AddSlab() {
    const std::size_t count = StacksPerSlab(stride_);
    const std::size_t bytes = pageSize + count * stride_;
    // No reservation of swap: most of every stack is never touched.
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    char* slab = static_cast<char*>(memory);
    // Huge pages would make every touched stack cost 2 MiB.
    ::madvise(slab, bytes, MADV_NOHUGEPAGE);
    ::mprotect(slab, pageSize, PROT_NONE); // the guard page below the lowest stack
    slabs_.push_back(slab);
    // Hand out the lowest stacks last so that a new slab fills from the top.
    for (std::size_t i = 0; i < count; ++i)
        free_.push_back(slab + pageSize + (i + 1) * stride_);
}

boost::context::stack_context StackPool::Allocate() {
    if (free_.empty()) AddSlab();
    char* top = free_.back();
    free_.pop_back();
    boost::context::stack_context stack;
    stack.sp = top;
    stack.size = usableSize_;
#if defined(ORVEK_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(top - usableSize_, usableSize_);
#endif
    return stack;
}

void StackPool::Deallocate(boost::context::stack_context& stack) {
    free_.push_back(static_cast<char*>(stack.sp));
}

bool StackPool::RedZoneIntact(const void* top) const {
    // Sample the zone's top word and one word in every kilobyte below it: a process that runs
    // past its stack pushes a return address at every frame boundary and writes its locals,
    // so an overflow leaves something on one of these words. All red zones share the
    // kernel's zero page, so the samples cost no memory.
    const auto* zoneTop = reinterpret_cast<const std::uint64_t*>(static_cast<const char*>(top) - usableSize_);
    const std::size_t words = RoundToPages(redZoneSize) / sizeof(std::uint64_t);
    std::uint64_t seen = zoneTop[-1];
    for (std::size_t i = 128; i <= words; i += 128)
        seen |= zoneTop[-static_cast<std::ptrdiff_t>(i)];
    return seen == 0;
}

StackPool& StackPool::ForSize(std::size_t usableSize) {
    // Deliberately never destroyed: suspended processes may be unwound during static destruction.
    static auto* pools = new std::map<std::size_t, std::unique_ptr<StackPool>>();
    auto& pool = (*pools)[usableSize];
    if (!pool) pool = std::make_unique<StackPool>(usableSize);
    return *pool;
}

} // namespace orvek
