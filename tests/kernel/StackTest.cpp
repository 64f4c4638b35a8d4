// Process stacks: the hop onto the dispatcher's stack, overflow detection, stack sizes
// per class, and the unwinding of suspended processes at the end.

#include "KernelFixture.h"

#include "kernel/StackPool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

namespace orvek::testing {
namespace {

class StackTest : public KernelTest {};

std::uintptr_t StackAddress() {
    volatile char marker = 0;
    return reinterpret_cast<std::uintptr_t>(&marker);
}

TEST_F(StackTest, CallOnMainStackRunsOnTheDispatchersStackAndContinuesTheProcess) {
    const std::uintptr_t mainStack = StackAddress();
    std::uintptr_t inProcess = 0, inHop = 0;
    bool hopSawProcessStack = true;
    Scripted p("P", [&](Scripted&) {
        inProcess = StackAddress();
        EXPECT_TRUE(OnProcessStack());
        CallOnMainStack([&] {
            inHop = StackAddress();
            hopSawProcessStack = OnProcessStack();
            EXPECT_EQ(CurrentElement()->Name, "P");
        });
        Note("after hop");
    });
    p.ScheduleProcess(1);
    RunSimulation();
    EXPECT_FALSE(hopSawProcessStack);
    EXPECT_EQ(log, (std::vector<std::string>{"after hop@1.00"}));
    auto distance = [](std::uintptr_t a, std::uintptr_t b) { return a > b ? a - b : b - a; };
    // The hop ran a few frames below the test's own frame, far from the process stack.
    EXPECT_LT(distance(inHop, mainStack), 64u * 1024);
    EXPECT_GT(distance(inProcess, mainStack), 1024u * 1024);
    EXPECT_FALSE(OnProcessStack());
}

TEST_F(StackTest, ExceptionOfAHandedOverCallIsRethrownInTheProcess) {
    Scripted p("P", [&](Scripted&) {
        try {
            CallOnMainStack([] { throw std::runtime_error("from the main stack"); });
        } catch (const std::runtime_error& e) {
            Note(e.what());
        }
    });
    p.ScheduleProcess(0);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"from the main stack@0.00"}));
}

// Recurses with a frame of about 1 KiB per level, then holds.
class Deep : public OrvekProcessElement {
public:
    Deep(int levels, std::size_t stack) : OrvekProcessElement("Diver7", 0), levels_(levels), stack_(stack) {}
    std::size_t StackSize() const override { return stack_; }
    void Process() override {
        result = Recurse(levels_);
        Hold(1);
    }
    long result = 0;

private:
    long Recurse(int level) {
        volatile char frame[1024];
        std::memset(const_cast<char*>(frame), level & 0x7f, sizeof frame);
        if (level == 0) return frame[0];
        return Recurse(level - 1) + frame[level % sizeof frame];
    }
    int levels_;
    std::size_t stack_;
};

TEST_F(StackTest, ClassWithALargerStackRecursesDeeply) {
    Deep deep(400, 1024 * 1024); // about 400 KiB deep
    deep.ScheduleProcess(0);
    RunSimulation();
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_NE(deep.result, 0);
}

// A process with a stack size and a body of the test's choosing.
class Diver : public OrvekProcessElement {
public:
    Diver(std::size_t stack, std::function<void()> body)
        : OrvekProcessElement("Diver7", Now()), stack_(stack), body_(std::move(body)) {}
    std::size_t StackSize() const override { return stack_; }
    void Process() override { body_(); }

private:
    std::size_t stack_;
    std::function<void()> body_;
};

// Frames of 256 bytes of which only the first is written: most of every frame stays as it
// was, so that anything looking for traces of an overrun must look everywhere.
[[gnu::noinline]] int SparseFrames(std::uintptr_t until) {
    volatile char frame[256];
    frame[0] = 1;
    if (reinterpret_cast<std::uintptr_t>(&frame[0]) < until) return frame[0];
    return SparseFrames(until) + frame[0];
}

[[gnu::noinline]] unsigned long EndlessRecursion(unsigned long depth) {
    volatile unsigned long here = depth;
    if (depth == 0) return 0; // never: depth only grows
    return EndlessRecursion(depth + 1) + here;
}

// One local array far bigger than the stack, of which only the first (lowest) byte is written.
[[gnu::noinline]] int BigLocalArray() {
    volatile char array[512 * 1024];
    array[0] = 1;
    return array[0];
}

// A frame of 100 KiB of which only the lowest 4 KiB are written, as a line buffer filled by
// snprintf leaves it: code built with -fstack-clash-protection steps down through it a page
// at a time with probes that write back what they find.
[[gnu::noinline]] int BigSparseFrame() {
    volatile char line[100 * 1024];
    for (std::size_t i = 0; i < 4096; ++i)
        line[i] = 'x';
    return line[0];
}

struct OverflowCase {
    const char* name;
    // Runs past the end of the stack of `size` bytes whose process began at `start`.
    std::function<void(std::uintptr_t start, std::size_t size)> overrun;
};

// What lies below each stack: set up in the child process before any stack of the case's size.
struct ZoneCase {
    const char* name;
    std::function<void()> setUp;
    const char* messageEnd; // what follows "give its class a larger StackSize()"
};

TEST_F(StackTest, EveryOverflowIsAFatalErrorNamingTheElement) {
    const OverflowCase overruns[] = {
        {"sparse frames a little past the end, then a hold",
         [](std::uintptr_t start, std::size_t size) {
             SparseFrames(start - size - 2048);
             Hold(1);
         }},
        {"sparse frames far past the end, then a hold",
         [](std::uintptr_t start, std::size_t size) {
             SparseFrames(start - size - 16 * 1024);
             Hold(1);
         }},
        {"recursion that never suspends", [](std::uintptr_t, std::size_t) { EndlessRecursion(1); }},
        {"one big local array, then the process ends", [](std::uintptr_t, std::size_t) { BigLocalArray(); }},
        {"a big frame written at its bottom, then a hold",
         [](std::uintptr_t, std::size_t) {
             BigSparseFrame();
             Hold(1);
         }},
    };
    const ZoneCase zones[] = {
        {"guard regions", [] {}, "\n"},
        {"guard pages", [] { StackPool::UseGuardRegions() = false; }, "\n"},
        {"red zones",
         [] {
             StackPool::UseGuardRegions() = false;
             StackPool::MappingBudget() = 100; // room for slabs, none for guard pages
         },
         ". \\(This system has no guard regions"},
    };
    std::size_t size = 40 * 1024;
    for (const ZoneCase& zone : zones) {
        for (const OverflowCase& c : overruns) {
            SCOPED_TRACE(std::string(zone.name) + ": " + c.name);
            // A stack size of its own gives each case a slab of its own, made after the set-up.
            size += 4096;
            EXPECT_EXIT(
                {
                    zone.setUp();
                    // Suspended neighbours whose stacks lie above and below the diver's.
                    Scripted above("Above", [](Scripted&) { Hold(5); });
                    Diver diver(size, [&] {
                        Hold(1);
                        const std::uintptr_t start = StackAddress();
                        c.overrun(start, size);
                    });
                    Diver below(size, [] { Hold(5); });
                    above.ScheduleProcess(0);
                    diver.ScheduleProcess(0);
                    below.ScheduleProcess(0);
                    RunSimulation();
                },
                ::testing::ExitedWithCode(255),
                std::string("        1.00 Error: the process of Diver7 ran past the end of its stack of ") +
                    std::to_string(size / 1024) + " KiB; give its class a larger StackSize\\(\\)" +
                    zone.messageEnd);
        }
    }
}

// The number of memory mappings of this program now.
std::size_t Mappings() {
    std::size_t count = 0;
    if (std::FILE* maps = std::fopen("/proc/self/maps", "r")) {
        for (int c; (c = std::fgetc(maps)) != EOF;)
            count += c == '\n';
        std::fclose(maps);
    }
    return count;
}

// Where the system has guard regions, every stack has one, whatever the number of stacks,
// and they cost no mappings: far more stacks than guard pages could protect.
TEST_F(StackTest, EveryStackIsGuardedWhereTheSystemHasGuardRegions) {
    StackPool pool(8 * 1024);
    const std::size_t before = Mappings();
    std::vector<StackBounds> stacks;
    for (int i = 0; i < 100000; ++i)
        stacks.push_back(pool.Allocate());
    if (!StackPool::UseGuardRegions()) GTEST_SKIP() << "this system has no guard regions";
    for (const StackBounds& stack : stacks)
        ASSERT_TRUE(stack.Guarded);
    EXPECT_LT(Mappings(), before + 100); // guard pages would take 200,000
}

struct StackSizeCase {
    const char* name;
    std::size_t size;
    const char* message;
};

TEST_F(StackTest, UnusableStackSizesAreFatalErrors) {
    const StackSizeCase cases[] = {
        {"zero", 0, "Diver7 asks for a stack of 0 bytes; StackSize\\(\\) must be between 1 and 1073741824"},
        {"above the largest", StackPool::MaxUsableSize + 1, "asks for a stack of 1073741825 bytes"},
        {"SIZE_MAX", SIZE_MAX, "asks for a stack of 18446744073709551615 bytes"},
    };
    for (const StackSizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                Diver diver(c.size, [] { Hold(1); });
                diver.ScheduleProcess(0);
                RunSimulation();
            },
            ::testing::ExitedWithCode(255), c.message);
    }
}

// The program's address space in use now.
rlim_t MappedBytes() {
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

TEST_F(StackTest, StackThatCannotBeMappedIsAFatalError) {
#if defined(ORVEK_ASAN)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    EXPECT_EXIT(
        {
            // Room for the error message, far less than the slab of four stacks of the largest size.
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = MappedBytes() + (256u << 20);
            setrlimit(RLIMIT_AS, &limit);
            Diver diver(StackPool::MaxUsableSize, [] { Hold(1); });
            diver.ScheduleProcess(0);
            RunSimulation();
        },
        ::testing::ExitedWithCode(255),
        "0.00 Error: no memory for a stack of 1073741824 bytes for the process of Diver7");
}

TEST_F(StackTest, LargestStackSizeWorks) {
    Diver diver(StackPool::MaxUsableSize, [&] { Note("ran"); });
    diver.ScheduleProcess(0);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"ran@0.00"}));
}

TEST_F(StackTest, ShutDownUnwindsEverySuspendedProcess) {
    int unwound = 0;
    struct Counter {
        int* count;
        ~Counter() { ++*count; }
    };
    std::vector<std::unique_ptr<Scripted>> elements;
    for (int i = 0; i < 100; ++i) {
        elements.push_back(std::make_unique<Scripted>("E", [&](Scripted&) {
            Counter counter{&unwound};
            Hold(1000);
        }));
        elements.back()->ScheduleProcess(0);
    }
    SetStopTime(10);
    RunSimulation();
    ShutDown();
    EXPECT_EQ(unwound, 100);
    for (auto& element : elements)
        EXPECT_FALSE(element->Scheduled());
}

} // namespace
} // namespace orvek::testing
