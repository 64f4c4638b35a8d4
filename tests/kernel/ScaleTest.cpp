// Models of the size people build: hundreds of thousands of processes, most of them on
// stacks beyond the guard pages the memory mappings allow. Takes seconds: labelled "scale",
// so that `ctest -LE scale` is the quick suite.

#include "KernelFixture.h"

#include "kernel/StackPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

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

// A process that waits long: a million of them are what a big model keeps suspended.
class Sleeper : public OrvekProcessElement {
public:
    Sleeper() : OrvekProcessElement("S", 0) {}
    void Process() override { Hold(1000); }
};

// A process whose frame of 100 KiB runs past its 64 KiB stack, writing only the lowest 4 KiB
// of it (a line buffer that snprintf filled), then suspends.
class Overrunner : public OrvekProcessElement {
public:
    Overrunner() : OrvekProcessElement("Overrunner", 0) {}
    void Process() override {
        Fill();
        Hold(1);
    }

private:
    [[gnu::noinline]] static void Fill() {
        char line[100 * 1024];
        std::snprintf(line, 4096, "%04095d", 7);
        asm volatile("" : : "r"(line) : "memory");
    }
};

constexpr int aMillion = 1100000;

struct SystemCase {
    const char* name;
    bool guardRegions; // false: guard pages while the mappings allow, then red zones
};

const SystemCase systems[] = {{"guard regions", true}, {"guard pages, then red zones", false}};

// The sleepers, started and suspended: every stack taken from the pools.
std::vector<std::unique_ptr<Sleeper>> SuspendedCrowd(int count) {
    std::vector<std::unique_ptr<Sleeper>> crowd;
    crowd.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        crowd.push_back(std::make_unique<Sleeper>());
        crowd.back()->ScheduleProcess(0);
    }
    return crowd;
}

// The pools count their own mappings against what the system allows, so that a million
// suspended processes leave the rest of the program room to work.
TEST_F(ScaleTest, AMillionSuspendedProcessesLeaveRoomForAThreadAFileAndAMapping) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a million stacks under AddressSanitizer take more memory than the machine has";
#endif
    for (const SystemCase& system : systems) {
        SCOPED_TRACE(system.name);
        EXPECT_EXIT(
            {
                StackPool::UseGuardRegions() = system.guardRegions;
                const auto crowd = SuspendedCrowd(aMillion);
                SetStopTime(1);
                RunSimulation();
                std::thread thread([] {});
                thread.join();
                std::FILE* file = std::tmpfile();
                void* page =
                    ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                std::cerr << "thread, " << (file ? "file" : "no file") << ", "
                          << (page != MAP_FAILED ? "mapping" : "no mapping") << std::endl;
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "thread, file, mapping");
    }
}

// Among a million suspended processes, wherever the pools put its stack, a process whose big
// frame runs past the end of its stack stops the run with the error naming it.
TEST_F(ScaleTest, AnOverrunAmongAMillionProcessesIsAFatalErrorNamingTheElement) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a million stacks under AddressSanitizer take more memory than the machine has";
#endif
    for (const SystemCase& system : systems) {
        SCOPED_TRACE(system.name);
        EXPECT_EXIT(
            {
                StackPool::UseGuardRegions() = system.guardRegions;
                const auto crowd = SuspendedCrowd(aMillion);
                auto* overrunner = new Overrunner;
                overrunner->ScheduleProcess(0);
                const auto below = SuspendedCrowd(10); // neighbours under its stack
                RunSimulation();
            },
            ::testing::ExitedWithCode(255),
            "0.00 Error: the process of Overrunner ran past the end of its stack of 64 KiB");
    }
}

} // namespace
} // namespace orvek::testing
