// The dispatcher: activation order, state-list passes, breaks, interrupts, step mode,
// the stop time and the end of a run.

#include "KernelFixture.h"

#include "../support/WritableStatus.h"

#include <algorithm>
#include <limits>

namespace orvek::testing {
namespace {

class DispatcherTest : public KernelTest {
protected:
    std::vector<std::string> callbacks; // run state at every callback, with the clock
    void RecordCallbacks() {
        SetEventCallback([this] {
            static const char* names[] = {"idle", "ended", "interrupted", "running", "stepping"};
            callbacks.push_back(std::string(names[GetRunState()]) + (Status().Activating ? "+" : "") + "@" +
                                FormatFixed(Now(), 2));
        });
    }
};

// A run without a stop time that runs out of events keeps the clock of its last event (here
// its start): the stop time "never" as the clock would wipe out every time-weighted
// statistic brought up to date after the run. A run with a stop time ends there, whether
// events wait beyond it or none is left.
TEST_F(DispatcherTest, RunThatRunsOutOfEventsKeepsItsClockUnlessItHasAStopTime) {
    struct Case {
        const char* name;
        double stopTime;
        double holdUntil; // the last event; none when negative
        std::string ended;
    };
    const Case cases[] = {
        {"nothing scheduled", Never, -1, "ended@0.00"},
        {"last event at 7.5", Never, 7.5, "ended@7.50"},
        {"stop time 20, nothing after 7.5", 20, 7.5, "ended@20.00"},
        {"stop time 5, an event waits at 7.5", 5, 7.5, "ended@5.00"},
        // A stop time above never must not take the end of the time list for an event.
        {"stop time infinity, last event at 7.5", std::numeric_limits<double>::infinity(), 7.5, "ended@7.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestKernel fresh(host);
        callbacks.clear();
        RecordCallbacks();
        Scripted p("P", [&](Scripted&) { Hold(c.holdUntil); });
        if (c.holdUntil >= 0) p.ScheduleProcess(0);
        SetStopTime(c.stopTime);
        RunSimulation();
        EXPECT_EQ(GetRunState(), rsEnded);
        ASSERT_FALSE(callbacks.empty());
        EXPECT_EQ(callbacks.back(), c.ended);
    }
}

TEST_F(DispatcherTest, EqualTimesRunFirstInFirstOutAndLaterInsertionsComeAfter) {
    auto* d = Holder("D", 0, 0);
    owned.push_back(std::make_unique<Scripted>("A", [&](Scripted&) {
        Note("A");
        d->ScheduleProcess(5); // scheduled at 5 while A runs at 5: after B and C
        Hold(0);               // and A's own hold of 0 comes after D
        Note("A again");
    }));
    owned.back()->ScheduleProcess(5);
    Holder("B", 1, 0)->ScheduleProcess(5);
    Holder("C", 1, 0)->ScheduleProcess(5);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"A@5.00", "B ends@5.00", "C ends@5.00", "D ends@5.00",
                                             "A again@5.00"}));
}

TEST_F(DispatcherTest, HoldOfZeroAloneAtTheClockComesBackBeforeLaterNotices) {
    Holder("Later", 0, 0)->ScheduleProcess(3);
    Holder("Zero", 0, 3)->ScheduleProcess(1);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"Zero@1.00", "Zero@1.00", "Zero@1.00", "Zero ends@1.00",
                                             "Later ends@3.00"}));
}

TEST_F(DispatcherTest, StateListIsPassedInFullAfterEveryTimeEvent) {
    int zActivations = 0;
    auto stander = [&](const std::string& name) {
        return [&, name](Scripted&) {
            for (;;) {
                Note(name);
                if (zActivations >= 2) Finish();
                StandBy();
            }
        };
    };
    // A time before the clock puts a process on the state list.
    owned.push_back(std::make_unique<Scripted>("X", stander("X")));
    owned.back()->ScheduleProcess(-1);
    owned.push_back(std::make_unique<Scripted>("Y", stander("Y")));
    owned.back()->ScheduleProcess(-1);
    owned.push_back(std::make_unique<Scripted>("Z", [&](Scripted&) {
        for (;;) {
            ++zActivations;
            Note("Z");
            Hold(2);
        }
    }));
    owned.back()->ScheduleProcess(1);
    SetStopTime(10);
    RunSimulation();
    // The first StandBy of each goes to the tail, so the first pass meets X and Y twice;
    // from then on each pass meets each once, right after a time event.
    EXPECT_EQ(log,
              (std::vector<std::string>{"X@0.00", "Y@0.00", "X@0.00", "Y@0.00", "Z@1.00", "X@1.00", "Y@1.00",
                                        "Z@3.00", "X@3.00", "Y@3.00", "Z@5.00", "Z@7.00", "Z@9.00"}));
}

TEST_F(DispatcherTest, ProcessBackInStandByKeepsItsPlaceAndWaitsForTheNextPass) {
    // A, B, C stand by; B's condition never holds, so it goes back into standby at once.
    // It must neither be examined twice in a pass nor move behind C.
    for (const char* name : {"A", "B", "C"}) {
        owned.push_back(std::make_unique<Scripted>(name, [this, name](Scripted&) {
            for (int pass = 0; pass < 3; ++pass) {
                Note(name);
                StandBy();
            }
        }));
        owned.back()->ScheduleProcess(-1);
    }
    Holder("T", 1, 2)->ScheduleProcess(0.5);
    RunSimulation();
    // First StandBy: to the tail, so met again in the first pass. Then back into standby
    // keeps the place: one activation each per pass.
    const std::vector<std::string> expected{"A@0.00", "B@0.00", "C@0.00", "A@0.00", "B@0.00", "C@0.00",
                                            "T@0.50", "A@0.50", "B@0.50", "C@0.50", "T@1.50", "T ends@2.50"};
    EXPECT_EQ(log, expected);
}

struct BreakCase {
    double breakTime;
    std::vector<std::string> callbacks;
};

TEST_F(DispatcherTest, BreakTimeInterruptsBeforeTheFirstEventAtOrAfterItAndResumeGoesOn) {
    const BreakCase cases[] = {
        // Without a stop time the run ends at its last event.
        {4, {"running+@0.00", "interrupted@4.00", "running+@10.00", "ended@10.00"}},   // between events
        {10, {"running+@0.00", "interrupted@10.00", "running+@10.00", "ended@10.00"}}, // at an event
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.breakTime);
        TestKernel fresh(host);
        log.clear();
        callbacks.clear();
        RecordCallbacks();
        Holder("P", 10, 1)->ScheduleProcess(0);
        SetBreakTime(c.breakTime);
        host.onRound = [&] {
            if (GetRunState() == rsInterrupted) {
                EXPECT_EQ(Now(), c.breakTime);
                EXPECT_EQ(GetBreakTime(), NoTime);
                ResumeSimulation();
            }
        };
        RunSimulation();
        EXPECT_EQ(log, (std::vector<std::string>{"P@0.00", "P ends@10.00"}));
        EXPECT_EQ(callbacks, c.callbacks);
    }
    host.onRound = nullptr;
}

TEST_F(DispatcherTest, InterruptLineIsWrittenEvenWithTracingOff) {
    std::vector<std::string> lines;
    SetTracePane([&](const std::string& line) { lines.push_back(line); });
    SetEventCallback([&] {
        if (GetRunState() == rsInterrupted) WriteTraceLine(ClockText12(Now()) + " *** Interrupt ***");
    });
    Holder("P", 2, 2)->ScheduleProcess(0);
    SetBreakTime(3);
    host.onRound = [&] {
        if (GetRunState() == rsInterrupted) ResumeSimulation();
    };
    RunSimulation();
    EXPECT_EQ(lines, (std::vector<std::string>{"        3.00 *** Interrupt ***"}));
}

struct KeyWithBreakCase {
    // At clock 2, before the event at 3, the break time is set and the space key pressed in
    // one round: while the run goes on, or while it waits for Next Step (so the event at 3
    // runs before the dispatcher sees the request, and the clock has passed the key's time).
    bool stepping;
    double breakTime;
    std::vector<std::string> lines;
};

TEST_F(DispatcherTest, SpaceKeyWithADueBreakInterruptsOnceUnlessTheBreakLiesAhead) {
    const std::string at2 = "        2.00 *** Interrupt ***", at3 = "        3.00 *** Interrupt ***";
    const KeyWithBreakCase cases[] = {
        {false, 1, {at2}}, // a break the run has passed is covered by the key's interrupt
        {false, 2, {at2}}, // and so is one at the interrupt's clock
        {false, 3, {at2, at3}},
        {false, 3.5, {at2, "        3.50 *** Interrupt ***"}}, // a break ahead breaks later
        {true, 2.5, {at3}}, // stepping, the interrupt comes at 3: covers the breaks up to 3
        {true, 3, {at3}},
        {true, 4, {at3, "        4.00 *** Interrupt ***"}},
    };
    for (const KeyWithBreakCase& c : cases) {
        SCOPED_TRACE(std::string(c.stepping ? "stepping" : "running") + ", break " +
                     FormatFixed(c.breakTime, 2));
        TestKernel fresh(host);
        std::vector<std::string> lines;
        SetTracePane([&](const std::string& line) { lines.push_back(line); });
        SetEventCallback([] {
            if (GetRunState() == rsInterrupted) WriteTraceLine(ClockText12(Now()) + " *** Interrupt ***");
        });
        Holder("P", 1, 5)->ScheduleProcess(0);
        if (c.stepping) StepModeOn();
        // Stepping, the first round at 2 gives no Next Step, so the second is one of the wait.
        const int pressRound = c.stepping ? 2 : 1;
        int roundsAtTwo = 0;
        host.onRound = [&] {
            if (GetRunState() == rsInterrupted) {
                ResumeSimulation();
                return;
            }
            if (Now() == 2 && ++roundsAtTwo <= pressRound) {
                if (roundsAtTwo < pressRound) return;
                SetBreakTime(c.breakTime);
                KeyInterrupt(' ');
            }
            if (GetRunState() == rsStepping && !Status().Proceed) NextStep();
        };
        RunSimulation();
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(GetBreakTime(), NoTime);
    }
    host.onRound = nullptr;
}

TEST_F(DispatcherTest, SpaceKeyInterruptsAtTheCurrentClockOtherKeysDoNothing) {
    Holder("P", 1, 5)->ScheduleProcess(0);
    int interruptions = 0;
    host.onRound = [&] {
        if (GetRunState() == rsInterrupted) {
            ++interruptions;
            EXPECT_EQ(Now(), 2);
            ResumeSimulation();
        } else if (Now() == 2 && interruptions == 0) {
            KeyInterrupt('x');
            EXPECT_EQ(GetInterruptTime(), NoTime);
            KeyInterrupt(' ');
            EXPECT_EQ(GetInterruptTime(), 2);
        }
    };
    RunSimulation();
    EXPECT_EQ(interruptions, 1);
    EXPECT_EQ(log.back(), "P ends@5.00");
}

TEST_F(DispatcherTest, StepModeNeedsOneNextStepPerActivationIncludingTheFirstAndTheEnd) {
    Holder("P", 1, 3)->ScheduleProcess(0);
    StepModeOn();
    std::vector<std::size_t> logSizeAtStep;
    host.onRound = [&] {
        if (!Status().Proceed) {
            logSizeAtStep.push_back(log.size());
            NextStep();
        }
    };
    RunSimulation();
    // Each Next Step let exactly one more activation happen; the last one ends the run.
    EXPECT_EQ(logSizeAtStep, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(DispatcherTest, QuitWhileInterruptedEndsAtTheClockAfterResume) {
    Holder("P", 1, 100)->ScheduleProcess(0);
    SetBreakTime(2.5);
    host.onRound = [&] {
        if (GetRunState() == rsInterrupted) {
            SetStopTime(Now()); // Quit
            ResumeSimulation();
        }
    };
    RunSimulation();
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_EQ(Now(), 2.5);
    EXPECT_EQ(log.back(), "P@2.00");
}

TEST_F(DispatcherTest, WaitThatNothingCanEndEndsTheRunInsteadOfHanging) {
    Holder("P", 1, 100)->ScheduleProcess(0);
    SetHost(nullptr); // headless: nobody can press Resume
    SetBreakTime(3);
    RunSimulation();
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_EQ(Now(), 3);
}

TEST_F(DispatcherTest, MessagesAreProcessedOncePerDispatch) {
    Holder("P", 1, 4)->ScheduleProcess(0);
    RunSimulation();
    EXPECT_EQ(host.rounds, 6); // five activations and the end of the run
}

struct SettingCase {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> operation;
    TRunState state;
    bool proceed;
};

TEST_F(DispatcherTest, RunSettingsChangeStateAndPermissionAsDocumented) {
    const SettingCase cases[] = {
        {"step mode on", [] {}, StepModeOn, rsStepping, false},
        {"step mode off while interrupted", [] { orvek::testing::WritableStatus().RunState = rsInterrupted; }, StepModeOff, rsRunning,
         true},
        {"step mode off while idle", [] {}, StepModeOff, rsIdle, false},
        {"step mode off when ended", [] { orvek::testing::WritableStatus().RunState = rsEnded; }, StepModeOff, rsEnded, false},
        {"resume in step mode", StepModeOn, ResumeSimulation, rsStepping, true},
        {"resume without step mode", [] {}, ResumeSimulation, rsRunning, false},
        {"interrupt", [] { orvek::testing::WritableStatus().RunState = rsRunning; }, InterruptSimulation, rsInterrupted, false},
        {"next step", StepModeOn, NextStep, rsStepping, true},
    };
    for (const SettingCase& c : cases) {
        TestKernel fresh(host);
        c.prepare();
        c.operation();
        EXPECT_EQ(GetRunState(), c.state) << c.name;
        EXPECT_EQ(Status().Proceed, c.proceed) << c.name;
    }
}

TEST_F(DispatcherTest, ServerAddressIsTrimmedOfBlanks) {
    SetServerAddress("  host.example  ");
    EXPECT_EQ(GetServerAddress(), "host.example");
    SetServerAddress("   ");
    EXPECT_EQ(GetServerAddress(), "");
}

} // namespace
} // namespace orvek::testing

namespace orvek::testing {
namespace {

// A link whose server answers every request at the next round of messages, moving the
// clock to the time asked for when nothing else is left (as a coordinating server does).
class FakeLink : public ServerLink {
public:
    std::vector<std::string> calls;
    bool connected = false;
    bool closed = false;
    bool pending = false;
    double asked = 0;
    bool Connected() const override { return connected; }
    bool Closed() const override { return closed; }
    void ConnectToServer() override {
        calls.push_back("connect");
        connected = true;
        pending = true; // the greeting
    }
    void SendContinue(double time) override {
        calls.push_back("continue " + FormatFixed(time, 2));
        pending = true;
        asked = time;
    }
    void SendNewEvent(double time) override { calls.push_back("newevent " + FormatFixed(time, 2)); }
    void Close() override {
        calls.push_back("close");
        closed = true;
        connected = false;
    }
    std::string FailureText() const override { return closed ? "the server has gone" : ""; }
    void Answer() {
        if (!pending) return;
        pending = false;
        if (asked == GetStopTime()) orvek::testing::WritableStatus().Clock = asked;
        SetContinueFlag();
    }
    void Lose() {
        closed = true;
        connected = false;
        pending = false;
    }
};

class ServerHooksTest : public DispatcherTest {
protected:
    FakeLink link;
    void SetUp() override {
        DispatcherTest::SetUp();
        SetServerLink(&link);
        host.onRound = [this] { link.Answer(); };
    }
    void TearDown() override {
        SetServerLink(nullptr);
        DispatcherTest::TearDown();
    }
};

TEST_F(ServerHooksTest, WithoutAServerAddressTheLinkIsNeverUsed) {
    Holder("P", 5, 2)->ScheduleProcess(0);
    SetStopTime(20);
    RunSimulation();
    EXPECT_TRUE(link.calls.empty());
    EXPECT_EQ(Now(), 20);
}

TEST_F(ServerHooksTest, CoupledRunAsksBeforeEveryEventAndForTheStopTime) {
    SetServerAddress("localhost");
    std::vector<std::string> traces;
    SetEventCallback([&] {
        if (!Status().PendingTrace.empty()) traces.push_back(TakePendingTrace());
    });
    Holder("P", 5, 2)->ScheduleProcess(0);
    Holder("Q", 0, 0)->ScheduleProcess(7);
    SetStopTime(20);
    bool scheduled = false;
    host.onRound = [&] {
        link.Answer();
        // A window command schedules an event before the chosen one: the server hears of
        // it, and it becomes the event to ask for and activate.
        if (Now() == 5 && !scheduled) {
            scheduled = true;
            Holder("R", 0, 0)->ScheduleProcess(6);
        }
    };
    RunSimulation();
    EXPECT_EQ(traces, std::vector<std::string>{"Connection called"});
    EXPECT_EQ(link.calls, (std::vector<std::string>{"connect", "continue 0.00", "continue 5.00",
                                                    "newevent 6.00", "continue 6.00", "continue 7.00",
                                                    "continue 10.00", "continue 20.00", "close"}));
    EXPECT_EQ(log,
              (std::vector<std::string>{"P@0.00", "P@5.00", "R ends@6.00", "Q ends@7.00", "P ends@10.00"}));
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_EQ(Now(), 20);
}

// However the server goes, the run ends at the current clock and the user hears why once;
// nothing is asked of a closed link.
TEST_F(ServerHooksTest, ALinkThatClosesEndsTheRunAtTheCurrentClock) {
    struct Case {
        const char* name;
        int loseAtRound; // the link closes at this round of messages (1: the connection is refused)
        double endClock;
    };
    const Case cases[] = {{"refused", 1, 0}, {"lost while asking for 10", 7, 5}};
    for (const Case& c : cases) {
        ScriptedHost caseHost;
        TestKernel caseKernel(caseHost);
        FakeLink caseLink;
        SetServerLink(&caseLink);
        SetServerAddress("localhost");
        log.clear();
        Holder("P", 5, 3)->ScheduleProcess(0);
        SetStopTime(100);
        int round = 0;
        caseHost.onRound = [&] {
            if (++round == c.loseAtRound) {
                caseLink.Lose();
                return;
            }
            caseLink.Answer();
        };
        RunSimulation();
        EXPECT_EQ(GetRunState(), rsEnded) << c.name;
        EXPECT_EQ(Now(), c.endClock) << c.name;
        EXPECT_EQ(caseHost.warnings, std::vector<std::string>{"the server has gone"}) << c.name;
        EXPECT_EQ(std::count(caseLink.calls.begin(), caseLink.calls.end(), "close"), 0) << c.name;
        SetServerLink(nullptr);
    }
}

TEST_F(ServerHooksTest, QuitWhileWaitingForTheServerEndsTheRun) {
    SetServerAddress("localhost");
    Holder("P", 5, 3)->ScheduleProcess(0);
    SetStopTime(100);
    int waits = 0;
    host.onRound = [&] {
        if (Now() == 5 && ++waits == 3) SetStopTime(Now()); // the server never answers; the user quits
        if (Now() < 5) link.Answer();
    };
    RunSimulation();
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_EQ(Now(), 5);
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(ServerHooksTest, AStopTimeMovedBeforeTheAskedEventEndsTheRunThere) {
    SetServerAddress("localhost");
    Holder("P", 5, 3)->ScheduleProcess(0);
    SetStopTime(100);
    host.onRound = [&] {
        // Asked for 10, the server moves the stop time to 7 instead.
        if (link.pending && link.asked == 10) {
            link.pending = false;
            SetStopTime(7);
            SetContinueFlag();
            return;
        }
        link.Answer();
    };
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"P@0.00", "P@5.00"}));
    EXPECT_EQ(GetRunState(), rsEnded);
    EXPECT_EQ(Now(), 7);
    EXPECT_EQ(link.calls.back(), "close");
    EXPECT_EQ(link.calls[link.calls.size() - 2], "continue 7.00");
}

TEST_F(DispatcherTest, SpaceKeyInTheMessageRoundOfADueBreakInterruptsOnce) {
    std::vector<std::string> lines;
    SetTracePane([&](const std::string& line) { lines.push_back(line); });
    SetEventCallback([] {
        if (GetRunState() == rsInterrupted) WriteTraceLine(ClockText12(Now()) + " *** Interrupt ***");
    });
    Holder("P", 1, 5)->ScheduleProcess(0);
    SetBreakTime(3);
    int interruptedRounds = 0;
    host.onRound = [&] {
        if (GetRunState() != rsInterrupted) return;
        if (++interruptedRounds == 1)
            KeyInterrupt(' '); // the round right after the break interrupted the run
        else
            ResumeSimulation();
    };
    RunSimulation();
    host.onRound = nullptr;
    EXPECT_EQ(lines, (std::vector<std::string>{"        3.00 *** Interrupt ***"}));
    EXPECT_EQ(GetInterruptTime(), NoTime);
    EXPECT_EQ(log.back(), "P ends@5.00");
}

struct SecondRunCase {
    const char* name;
    double secondStop;
    std::vector<std::string> secondRun; // what P does in it
    double clockAfter;
};

// A run after another goes on from the clock, with the notices left by the first.
TEST_F(DispatcherTest, SecondRunGoesOnFromTheClockNeverBack) {
    const SecondRunCase cases[] = {
        {"a later stop time", 200, {"P@120.00", "P@150.00", "P@180.00"}, 200},
        {"the same stop time", 100, {}, 100},
        {"a stop time below the clock", 50, {}, 100},
    };
    for (const SecondRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestKernel fresh(host);
        log.clear();
        Scripted p("P", [&](Scripted&) {
            for (;;) {
                Note("P");
                Hold(30);
            }
        });
        // Waits for a condition: activated at the clock, whatever it is, after every event.
        bool secondRun = false;
        double earliest = Never;
        Scripted q("Q", [&](Scripted&) {
            for (;;) {
                if (secondRun) earliest = std::min(earliest, Now());
                StandBy();
            }
        });
        p.ScheduleProcess(0);
        q.ScheduleProcess(0);
        SetStopTime(100);
        RunSimulation();
        ASSERT_EQ(Now(), 100);
        log.clear();
        secondRun = true;
        SetStopTime(c.secondStop);
        RunSimulation();
        EXPECT_EQ(log, c.secondRun);
        if (earliest != Never) {
            EXPECT_GE(earliest, 100);
        }
        EXPECT_EQ(Now(), c.clockAfter);
        EXPECT_EQ(GetRunState(), rsEnded);
    }
}

} // namespace
} // namespace orvek::testing
