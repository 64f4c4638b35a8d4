// Models of the size people build: hundreds of thousands of processes, most of them on
// stacks beyond the guard pages the memory mappings allow. Takes seconds: labelled "scale",
// so that `ctest -LE scale` is the quick suite.

#include "KernelFixture.h"

#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

namespace orvek::testing {
namespace {

using ScaleTest = KernelTest;

TEST_F(ScaleTest, HundredsOfThousandsOfProcessesRun) {
    constexpr int count = 150000;
    std::vector<std::unique_ptr<Scripted>> elements;
    elements.reserve(count);
    long activations = 0;
    for (int i = 0; i < count; ++i) {
        elements.push_back(std::make_unique<Scripted>("E", [&, i](Scripted&) {
            for (int k = 0; k < 3; ++k) {
                ++activations;
                Hold(1 + i % 7);
            }
        }));
        elements.back()->ScheduleProcess(i % 11);
    }
    RunSimulation();
    EXPECT_EQ(activations, 3L * count);
    elements.clear(); // finished processes: nothing left to unwind
    EXPECT_EQ(ActivationCount(), 4u * count);
}

// Resident bytes of this program now.
std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A crowd of processes that each used 32 KiB of stack and ended gives the memory back,
// instead of keeping 3 GiB of stack pages for processes that may never come again.
TEST_F(ScaleTest, TheStackPagesOfProcessesThatEndedGoBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow of every stack page touched stays resident whatever the pool
    // gives back, so the resident size cannot show it here.
    GTEST_SKIP() << "resident memory is not measurable under AddressSanitizer";
#endif
    constexpr int count = 100000;
    constexpr std::size_t touched = 32 * 1024;
    std::vector<std::unique_ptr<Scripted>> elements;
    elements.reserve(count);
    const std::size_t before = ResidentBytes();
    int ended = 0;
    for (int i = 0; i < count; ++i) {
        elements.push_back(std::make_unique<Scripted>("E", [&](Scripted&) {
            char used[touched];
            for (std::size_t b = 0; b < touched; b += 4096)
                used[b] = 1;
            asm volatile("" : : "r"(used) : "memory"); // the writes stay
            Hold(1);                                   // all of them alive at once
            ++ended;
        }));
        elements.back()->ScheduleProcess(0);
    }
    RunSimulation();
    ASSERT_EQ(ended, count);
    const std::size_t after = ResidentBytes();
    // What stays: the elements and their notices, and the stacks kept for the next processes.
    EXPECT_LT(after, before + 64 * 1024 * 1024) << "before " << before << ", after " << after;
}

} // namespace
} // namespace orvek::testing
