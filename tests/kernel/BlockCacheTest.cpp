#include "kernel/BlockCache.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace orvek {
namespace {

// A block given back serves the next allocation whose size rounds to the same 16 bytes, and
// only those: a block of another class would be too small for its new owner.
TEST(BlockCacheTest, AFreedBlockServesOnlyItsOwnSizeClass) {
    if (!KeepFreedBlocks) GTEST_SKIP() << "freed blocks go straight to the allocator in this build";
    struct Case {
        std::size_t given, asked;
        bool reused;
    };
    const Case cases[] = {
        {40, 48, true},    {48, 33, true},     {40, 24, false}, {40, 56, false},
        {1, 16, true},     {1024, 1009, true}, {1024, 1008, false},
    };
    for (const Case& c : cases) {
        SizedBlockCache cache;
        void* block = cache.Take(c.given);
        std::memset(block, 0xAB, c.given);
        cache.Give(block, c.given);
        void* next = cache.Take(c.asked);
        // The whole size asked for is usable, whichever block came.
        std::memset(next, 0xCD, c.asked);
        EXPECT_EQ(next == block, c.reused) << c.given << " bytes given, " << c.asked << " asked";
        cache.Give(next, c.asked);
    }
}

// A list keeps no more blocks than it was made for; the rest go back to the allocator (the
// sanitizer build sees each of those freed).
TEST(BlockCacheTest, AListKeepsAtMostItsBound) {
    if (!KeepFreedBlocks) GTEST_SKIP() << "freed blocks go straight to the allocator in this build";
    BlockList list(2);
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i)
        blocks.push_back(list.Take(32));
    for (void* block : blocks)
        list.Give(block);
    // The first two given are kept, newest first; the third went back to the allocator.
    void* first = list.Take(32);
    void* second = list.Take(32);
    EXPECT_EQ(first, blocks[1]);
    EXPECT_EQ(second, blocks[0]);
    list.Give(first);
    list.Give(second);
}

} // namespace
} // namespace orvek
