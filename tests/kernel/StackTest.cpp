// Process stacks: the hop onto the dispatcher's stack, overflow detection, stack sizes
// per class, and many processes at once.

#include "KernelFixture.h"

#include <cstdint>
#include <cstring>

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
    EXPECT_EQ(Now(), Never);
    EXPECT_NE(deep.result, 0);
}

TEST_F(StackTest, OverflowIsAFatalErrorNamingTheElement) {
#if defined(ORVEK_ASAN)
    GTEST_SKIP() << "AddressSanitizer reports the overflow itself";
#endif
    EXPECT_EXIT(
        {
            // A neighbour whose stack lies below the diver's in the same slab.
            Scripted neighbour("Neighbour", [](Scripted&) { Hold(5); });
            neighbour.ScheduleProcess(0);
            Deep deep(100, 64 * 1024); // about 100 KiB on a 64 KiB stack
            deep.ScheduleProcess(1);
            RunSimulation();
        },
        ::testing::ExitedWithCode(255),
        "        1.00 Error: the process of Diver7 ran past the end of its stack of 64 KiB; give its class a "
        "larger StackSize\\(\\)");
}

TEST_F(StackTest, HundredsOfThousandsOfProcessesRun) {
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
    KernelShutDown();
    EXPECT_EQ(unwound, 100);
    for (auto& element : elements)
        EXPECT_FALSE(element->Scheduled());
}

} // namespace
} // namespace orvek::testing
