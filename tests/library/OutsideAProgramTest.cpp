// The free functions outside a program's lifetime: every call that needs a kernel (the clock,
// the run settings, the trace and the host, the statements, making elements, queues and
// resources, the library's registries and settings) ends the program with one model error
// naming the call when there is none, and does its work inside a HeadlessProgram.

#include "LibraryFixture.h"

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/library/EventCallback.h>
#include <orvek/library/HeadlessProgram.h>
#include <orvek/library/OrvekResource.h>

#include <cstdio>

namespace orvek::testing {
namespace {

std::string NoKernelText(const std::string& call) {
    return "Error(" + call +
           "): no simulation kernel: make the program (a HeadlessProgram or a DesktopProgram) before this "
           "call, and keep it while the simulation is used";
}

// Each use makes the call named first and answers whether it did its work; inside a fresh
// HeadlessProgram it must, and without a program it must not get that far.
struct Use {
    const char* call;
    bool (*use)();
};

const Use uses[] = {
    {"Now", [] { return Now() == 0; }},
    {"CurrentElement", [] { return CurrentElement() == nullptr; }},
    {"GetRunState", [] { return GetRunState() == rsIdle; }},
    {"ActivationCount", [] { return ActivationCount() == 0; }},
    {"ClockText", [] { return ClockText() == "      0.00"; }},
    {"Status", [] { return Status().Clock == 0 && Status().RunState == rsIdle; }},
    {"SetStopTime", [] { SetStopTime(10); return GetStopTime() == 10; }},
    {"GetStopTime", [] { return GetStopTime() == Never; }},
    {"SetBreakTime", [] { SetBreakTime(3); return GetBreakTime() == 3; }},
    {"KeyInterrupt", [] { KeyInterrupt(' '); return GetInterruptTime() == 0; }},
    {"SetServerAddress", [] { SetServerAddress(" lock:1 "); return GetServerAddress() == "lock:1"; }},
    {"SetModelName", [] { SetModelName("Shop"); return GetModelName() == "Shop"; }},
    {"StepModeOn", [] { StepModeOn(); return GetStepMode() && GetRunState() == rsStepping; }},
    {"SetHost",
     [] {
         static HeadlessHost host;
         SetHost(&host);
         return &CurrentHost() == &host;
     }},
    {"Trace", [] { Trace().TraceOn = true; return Tracing(); }},
    {"SetTracePane",
     [] {
         static std::string seen;
         SetTracePane([](const std::string& line) { seen = line; });
         WriteTraceLine("a line");
         return seen == "a line";
     }},
    {"WriteTraceLine",
     [] {
         // Without a pane, a headless program writes lines to standard output only while
         // tracing is on.
         ::testing::internal::CaptureStdout();
         WriteTraceLine("unseen");
         std::fflush(stdout);
         return ::testing::internal::GetCapturedStdout().empty();
     }},
    {"RunSimulation",
     [] {
         RunSimulation();
         return GetRunState() == rsEnded;
     }},
    {"StartSimulation",
     [] {
         StartSimulation();
         return GetRunState() == rsEnded;
     }},
    {"ElementRegistriesStartUp",
     [] {
         ElementRegistriesStartUp();
         return ElementRegistriesStarted() && QueueCount() == 0;
     }},
    {"QueueCount", [] { return QueueCount() == 0; }},
    {"SetElementCountSink",
     [] {
         static std::string shown;
         SetElementCountSink([](const std::string& text) { shown = text; });
         Item item("Counted");
         return shown == "Elements: 1";
     }},
    {"SetQueueCountSink",
     [] {
         static std::string shown;
         SetQueueCountSink([](const std::string& text) { shown = text; });
         OrvekQueue queue("Counted");
         return shown == "Queues: 1";
     }},
    {"InstallEventCallback",
     [] {
         InstallEventCallback(nullptr);
         return Callback().FrameTime == NoTime;
     }},
    {"Create",
     [] {
         Item item("Ship");
         return item.Name == "Ship" && AllElements().Length() == 1;
     }},
    {"Create",
     [] {
         OrvekQueue queue("Lock");
         return QueueCount() == 1 && QueueRing().Next()->Queue() == &queue;
     }},
    {"Resource",
     [] {
         OrvekResource dock("Dock", 2);
         return dock.Capacity() == 2;
     }},
};

TEST(OutsideAProgramDeathTest, EveryCallThatNeedsAKernelIsOneModelErrorWithoutOne) {
    // Each case in a process of its own, started afresh: no kernel, and no library made yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Use& u : uses) {
        SCOPED_TRACE(u.call);
        EXPECT_EXIT(u.use(), ::testing::ExitedWithCode(255), Exactly(NoKernelText(u.call)));
    }
}

TEST(OutsideAProgram, TheSameCallsWorkInsideAHeadlessProgram) {
    for (const Use& u : uses) {
        SCOPED_TRACE(u.call);
        HeadlessProgram program;
        EXPECT_TRUE(u.use());
    }
    EXPECT_FALSE(KernelStarted());
}

// A statement is a process's own: without a kernel it is the kernel's error, inside a
// program but outside a process the error of a statement without a current element.
TEST(OutsideAProgramDeathTest, StatementsNameTheKernelOnlyWhenThereIsNone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Statement {
        const char* name;
        void (*call)();
    };
    const Statement statements[] = {
        {"Hold", [] { Hold(1); }},
        {"StandBy", [] { StandBy(); }},
        {"Passivate", [] { Passivate(); }},
        {"finish", [] { Finish(); }},
        {"FinishAndDestroy", [] { FinishAndDestroy(); }},
    };
    for (const Statement& s : statements) {
        SCOPED_TRACE(s.name);
        EXPECT_EXIT(s.call(), ::testing::ExitedWithCode(255), Exactly(NoKernelText(s.name)));
        EXPECT_EXIT(
            {
                HeadlessProgram program;
                s.call();
            },
            ::testing::ExitedWithCode(255), Exactly(std::string("Error(") + s.name + "): no current Element"));
    }
}

// Letting go needs no kernel: a window or a static object that outlives its program takes
// its host and sinks away, and an element or a queue that outlives it can still go.
TEST(OutsideAProgram, TakingAwayAndDestroyingNeedNoKernel) {
    ASSERT_FALSE(KernelStarted());
    SetHost(nullptr);
    SetTracePane(nullptr);
    SetWallTimeText(nullptr);
    SetElementCountSink(nullptr);
    SetQueueCountSink(nullptr);
    EXPECT_FALSE(Tracing());
    EXPECT_FALSE(OnProcessStack());

    std::unique_ptr<OrvekQueue> queue;
    std::unique_ptr<Item> item;
    {
        Kernel kernel;
        Library library;
        ElementRegistriesStartUp();
        queue = std::make_unique<OrvekQueue>("Hall");
        item = std::make_unique<Item>("Guest");
        item->EnterQueue(*queue);
        ElementRegistriesShutDown();
    }
    ASSERT_FALSE(KernelStarted());
    item.reset(); // leaves the hall without a departure: no clock counts it
    EXPECT_EQ(queue->Length(), 0);
    EXPECT_EQ(queue->TotalPassed(), 0);
    queue.reset();
}

} // namespace
} // namespace orvek::testing
