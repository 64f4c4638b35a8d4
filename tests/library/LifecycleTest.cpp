// Lifecycle operations: the status transitions, the processes they start, continue and end,
// their trace lines, and the fatal errors of every status that does not allow them.

#include "LibraryFixture.h"

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Host.h>
#include <orvek/kernel/TextFormat.h>

#include <cmath>

namespace orvek::testing {
namespace {

using LifecycleTest = LibraryTest;

// Brings a new element into `status` at set-up time (the clock at 0, no run).
void Prepare(OrvekElement& element, TElementStatus status) {
    // Each status is reached from esData with the clock at 0. Start(5) is what gives an
    // interrupted element its remaining time of 5, a number that the transition table below relies
    // on.
    switch (status) {
    case esData:
        break;
    case esClaiming:
        element.Status = esClaiming; // no operation of the library sets it
        break;
    case esPassive:
        element.Start(5);
        // CancelProcess takes the element out of the schedule but leaves it passive, whereas
        // Cancel would bring it back to esData.
        element.CancelProcess();
        break;
    case esInterrupted:
        element.Start(5);
        element.Interrupt();
        break;
    case esScheduledOnTime:
        element.Start(5);
        break;
    case esScheduledOnState:
        // A start time before the clock puts the element on the state list instead of scheduling
        // it on time.
        element.Start(-1);
        break;
    case esCurrent:
        break; // only inside its own process
    }
    // An ASSERT in a helper returns from the helper only, so the calling test goes on after a
    // failure here. Asking for esCurrent ends here too: the status is still esData, and the
    // comparison fails.
    ASSERT_EQ(element.Status, status);
    EXPECT_EQ(element.Passive(), status == esPassive);
}

// Pairs a call with the text that SCOPED_TRACE prints, so that a failing table row can be told
// from the others.
struct Operation {
    const char* name;
    std::function<void(OrvekElement&)> apply;
};

// These operations serve both the table of allowed transitions and the table of fatal misuse. The
// time 3 lies after the clock at 0 and differs from the 5 in Prepare, so the two can be told apart
// in a sum.
const Operation start{"Start(3)", [](OrvekElement& e) { e.Start(3); }};
const Operation resume{"Resume(3)", [](OrvekElement& e) { e.Resume(3); }};
const Operation stop{"Stop", [](OrvekElement& e) { e.Stop(); }};
const Operation stopAndLeave{"StopAndLeave", [](OrvekElement& e) { e.StopAndLeave(); }};
const Operation cancel{"Cancel", [](OrvekElement& e) { e.Cancel(); }};
const Operation interrupt{"Interrupt", [](OrvekElement& e) { e.Interrupt(); }};
const Operation pause{"Pause", [](OrvekElement& e) { e.Pause(); }};

TEST_F(LifecycleTest, TransitionsAtSetUp) {
    struct Case {
        TElementStatus from;
        Operation operation;
        TElementStatus to;
        // Never stands for an element that is in no schedule. An element on the state list has the
        // clock at which it was put there, which is 0 in this table.
        double eventTime;
        // The value is -1 unless the element is interrupted. An interrupted element has the rest
        // of its time, or -2 if it was taken from the state list, where there is no time left to
        // keep.
        double remainingTime;
    };
    const Case cases[] = {
        {esData, start, esScheduledOnTime, 3, -1},
        {esData, {"Start(-1)", [](OrvekElement& e) { e.Start(-1); }}, esScheduledOnState, 0, -1},
        {esScheduledOnTime, interrupt, esInterrupted, Never, 5},
        {esScheduledOnTime, pause, esInterrupted, Never, 5},
        {esScheduledOnState, interrupt, esInterrupted, Never, -2},
        {esInterrupted, resume, esScheduledOnTime, 8, -1}, // 3 + the remaining 5
        {esPassive, resume, esScheduledOnTime, 3, -1},
        {esClaiming, resume, esScheduledOnTime, 3, -1},
        {esScheduledOnTime, cancel, esData, Never, -1},
        {esScheduledOnState, cancel, esData, Never, -1},
        {esInterrupted, cancel, esData, Never, -1},
        {esPassive, cancel, esData, Never, -1},
        {esScheduledOnTime, stop, esData, Never, -1},
        {esScheduledOnState, stop, esData, Never, -1},
        {esPassive, stop, esData, Never, -1},
        {esInterrupted, stop, esData, Never, -1},
        {esClaiming, stop, esData, Never, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StatusToString(c.from) + " " + c.operation.name);
        // A new element for each row, so that no row inherits a status or a remaining time from
        // the one before.
        Item* element = Make<Item>();
        Prepare(*element, c.from);
        c.operation.apply(*element);
        EXPECT_EQ(element->StatusToString(), StatusToString(c.to));
        EXPECT_EQ(element->EventTime, c.eventTime);
        EXPECT_EQ(element->RemainingTime(), c.remainingTime);
        EXPECT_EQ(element->Scheduled(), c.to == esScheduledOnTime || c.to == esScheduledOnState);
        EXPECT_EQ(element->Passive(), c.to == esPassive);
    }
}

TEST_F(LifecycleTest, InterruptedHoldResumesWithTheRestOfItsTime) {
    double continuedAt = -1;
    Actor* holder = Make<Actor>([&](Actor&) {
        Hold(30);
        continuedAt = Now();
    });
    Actor* control = Make<Actor>([&](Actor&) {
        Hold(12);
        holder->Interrupt();
        EXPECT_EQ(holder->Status, esInterrupted);
        // The hold runs from 0 to 30 and is interrupted at 12, which leaves 18.
        EXPECT_DOUBLE_EQ(holder->RemainingTime(), 18);
        EXPECT_EQ(holder->EventTime, Never);
        Hold(8);
        // The time given to Resume is when the rest of the hold begins, not when the process
        // continues: 20 + 18 = 38.
        holder->Resume(20);
        EXPECT_EQ(holder->Status, esScheduledOnTime);
        EXPECT_DOUBLE_EQ(holder->EventTime, 38);
        EXPECT_EQ(holder->RemainingTime(), -1);
    });
    holder->Start(0);
    control->Start(0);
    RunSimulation();
    EXPECT_DOUBLE_EQ(continuedAt, 38);
}

TEST_F(LifecycleTest, InterruptBeforeTheFirstActivationStartsTheProcessLater) {
    std::vector<double> begins;
    Actor* worker = Make<Actor>([&](Actor&) { begins.push_back(Now()); });
    Actor* control = Make<Actor>([&](Actor&) {
        Hold(1);
        // The worker was to start at 5 and is interrupted at 1, so 4 remain even though its
        // process has not begun. Resumed at 2, it begins at 6, and only once.
        worker->Interrupt();
        Hold(1);
        worker->Resume(Now());
    });
    worker->Start(5);
    control->Start(0);
    RunSimulation();
    EXPECT_EQ(begins, (std::vector<double>{6})); // 2 + the remaining 4
}

// A waiter on the state list is interrupted at 5 and resumed at 5 + offset; it tells when it
// looked at its condition again.
TEST_F(LifecycleTest, ElementInterruptedOnStateIsResumedAtTheRequestedTime) {
    struct Case {
        double offset;
        TElementStatus statusAfterResume;
        double looksAgainAt;
    };
    const Case cases[] = {
        {0, esScheduledOnState, 5}, // back to the end of the state list, at the same clock
        {1, esScheduledOnTime, 6},
        {10, esScheduledOnTime, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // A kernel for each case lets its run begin at clock 0. The trace pane belongs to the
        // current kernel, so it has to be set again.
        Kernel fresh;
        UsePane();
        bool open = false;
        std::vector<double> looks;
        Actor* waiter = Make<Actor>([&](Actor&) {
            for (;;) {
                looks.push_back(Now());
                if (open) break;
                StandBy();
            }
        });
        Actor* control = Make<Actor>([&](Actor&) {
            Hold(5);
            // Forgets the looks taken before the interruption, so that the list compared at the
            // end holds only what follows Resume.
            looks.clear();
            waiter->Interrupt();
            EXPECT_EQ(waiter->RemainingTime(), -2);
            // An element interrupted on the state list has no remaining time to add, so an offset
            // of 10 gives 5 + 10 = 15 exactly.
            waiter->Resume(Now() + c.offset);
            EXPECT_EQ(waiter->Status, c.statusAfterResume);
            EXPECT_EQ(waiter->RemainingTime(), -1);
            // Setting this after Resume is early enough even for offset 0: the waiter cannot run
            // before the control process gives up its turn. Its next look therefore finds the
            // condition true and ends the loop.
            open = true;
        });
        waiter->Start(0);
        control->Start(0);
        RunSimulation();
        EXPECT_EQ(looks, (std::vector<double>{c.looksAgainAt}));
        // The elements must go while `fresh` still exists. The fixture's list outlives this loop
        // body, and the scripts in it refer to the body's local variables.
        elements.clear();
    }
}

TEST_F(LifecycleTest, CancelledElementGoesOnAfterItsHoldWhenStartedAgain) {
    std::vector<std::string> log;
    Actor* holder = Make<Actor>([&](Actor&) {
        log.push_back("begin " + FormatFixed(Now(), 1));
        Hold(10);
        log.push_back("after hold " + FormatFixed(Now(), 1));
    });
    Actor* control = Make<Actor>([&](Actor&) {
        Hold(5);
        holder->Cancel();
        EXPECT_EQ(holder->Status, esData);
        EXPECT_EQ(holder->EventTime, Never);
        // Cancel gives the status esData but, unlike Stop, keeps the suspended process with its
        // place in the script.
        EXPECT_TRUE(holder->HasKeptStack());
        Hold(2);
        // Start continues the kept process at 20. The 5 time units that were left of Hold(10) are
        // dropped: the log says 20.0, not 25.0, and "begin" does not appear twice.
        holder->Start(20);
    });
    holder->Start(0);
    control->Start(0);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"begin 0.0", "after hold 20.0"}));
}

TEST_F(LifecycleTest, PassiveElementResumedGoesOnWhereItStopped) {
    std::vector<std::string> log;
    Actor* holder = Make<Actor>([&](Actor&) {
        log.push_back("begin " + FormatFixed(Now(), 1));
        Hold(10);
        log.push_back("after hold " + FormatFixed(Now(), 1));
    });
    Actor* control = Make<Actor>([&](Actor&) {
        Hold(5);
        holder->CancelProcess(); // passive, keeping its process
        // For a passive element the time given is the moment it continues. Nothing of the
        // broken-off hold is added, so it goes on at 7, where an interrupted element would go on
        // at 7 + 5 = 12.
        holder->Resume(7);
    });
    holder->Start(0);
    control->Start(0);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"begin 0.0", "after hold 7.0"}));
}

// After Stop of a scheduled, passive, interrupted or claiming element, Start begins afresh.
TEST_F(LifecycleTest, StoppedElementBeginsItsProcessAfresh) {
    struct Case {
        const char* name;
        std::function<void(OrvekElement&)> before;
    };
    // Each `before` runs at clock 5, when the holder is halfway through its hold, and brings it
    // into the status from which it is stopped.
    const Case cases[] = {
        {"scheduled", [](OrvekElement&) {}},
        {"passive", [](OrvekElement& e) { e.CancelProcess(); }},
        {"interrupted", [](OrvekElement& e) { e.Interrupt(); }},
        {"claiming",
         [](OrvekElement& e) {
             // Interrupt first takes the element out of the schedule; only then is the status
             // overwritten. Setting the status alone would leave a claiming element that is still
             // scheduled.
             e.Interrupt();
             e.Status = esClaiming;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kernel fresh;
        UsePane();
        std::vector<std::string> log;
        Actor* holder = Make<Actor>([&](Actor&) {
            log.push_back("begin " + FormatFixed(Now(), 1));
            Hold(10);
            log.push_back("after hold " + FormatFixed(Now(), 1));
        });
        Actor* control = Make<Actor>([&](Actor&) {
            Hold(5);
            c.before(*holder);
            holder->Stop();
            EXPECT_EQ(holder->Status, esData);
            EXPECT_FALSE(holder->Scheduled());
            // Stop discards the suspended process, and this is why the later Start has to begin at
            // the top of the script.
            EXPECT_FALSE(holder->HasKeptStack());
            EXPECT_EQ(holder->RemainingTime(), -1);
            Hold(1);
            holder->Start(Now());
        });
        holder->Start(0);
        control->Start(0);
        RunSimulation();
        // Stopped at 5 and started at 6, the process logs a second "begin" and holds its full 10
        // again, until 16. The first "after hold" never comes.
        EXPECT_EQ(log, (std::vector<std::string>{"begin 0.0", "begin 6.0", "after hold 16.0"}));
        elements.clear();
    }
}

TEST_F(LifecycleTest, StartBeforeNowPutsTheProcessOnTheStateList) {
    double ranAt = -1;
    Actor* late = Make<Actor>([&](Actor&) { ranAt = Now(); });
    Actor* control = Make<Actor>([&](Actor&) {
        Hold(10);
        // A start in the past is not an error, unlike a resume in the past. The element goes on
        // the state list with the clock, 10, as its event time, and runs at that same clock.
        late->Start(3);
        EXPECT_EQ(late->Status, esScheduledOnState);
        EXPECT_DOUBLE_EQ(late->EventTime, 10);
    });
    control->Start(0);
    RunSimulation();
    EXPECT_DOUBLE_EQ(ranAt, 10);
}

// The host's warnings, kept for the test.
class WarningHost : public HeadlessHost {
public:
    std::vector<std::string> warnings;
    // Overrides the host's warning call so that the texts can be compared afterwards.
    void Warning(const std::string& text) override { warnings.push_back(text); }
};

TEST_F(LifecycleTest, InterruptOfTheCurrentElementChangesNothingAndSaysWhatWaits) {
    WarningHost host;
    // The kernel is given the address of a local object, so SetHost(nullptr) must follow before
    // this test returns.
    SetHost(&host);
    bool after = false;
    Actor* self = Make<Actor>([&](Actor& me) {
        Hold(1);
        TraceOn();
        // Removes the lines written so far, the one of Hold(1) included, so that the check for
        // emptiness covers just Interrupt and Pause.
        lines.clear();
        me.Interrupt();
        me.Pause();
        EXPECT_EQ(me.Status, esCurrent);
        EXPECT_EQ(me.RemainingTime(), -1);
        EXPECT_TRUE(lines.empty());
        after = true;
    });
    // Told once per program, not once per element or per call: a loop would flood the user.
    Actor* other = Make<Actor>([](Actor& me) {
        Hold(2);
        me.Interrupt();
    });
    self->Start(0);
    other->Start(0);
    RunSimulation();
    SetHost(nullptr);
    EXPECT_TRUE(after);
    EXPECT_EQ(host.warnings,
              (std::vector<std::string>{
                  "      1.00 Warning: Actor interrupts itself, which does nothing; a process "
                  "waits with Hold, StandBy or Passivate (which another process ends with Resume)"}));
}

// Passivate leaves the element Passive with its process kept: the operations on a passive
// element apply to it as they are.
TEST_F(LifecycleTest, PassivatedElementIsResumedStoppedOrCancelledLikeAnyPassiveOne) {
    struct Case {
        const char* name;
        std::function<void(OrvekElement&)> act; // by another process at time 5
        std::vector<std::string> log;
        TElementStatus after;
    };
    // The logs carry the clock: Resume(8) wakes the sleeper at 8, Stop unwinds it at once at 5,
    // and Start(9) after Cancel wakes it at 9.
    const Case cases[] = {
        {"Resume", [](OrvekElement& e) { e.Resume(8); }, {"woken@8.00"}, esData},
        {"Stop", [](OrvekElement& e) { e.Stop(); }, {"unwound@5.00"}, esData},
        {"Cancel, Start",
         [](OrvekElement& e) {
             e.Cancel();
             EXPECT_EQ(e.Status, esData);
             e.Start(9); // goes on after Passivate, not from the beginning
         },
         {"woken@9.00"},
         esData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kernel fresh; // each case's run from clock 0
        std::vector<std::string> log;
        auto note = [&](const std::string& what) { log.push_back(what + "@" + FormatFixed(Now(), 2)); };
        // Lives on the sleeper's stack and reports from its destructor, which runs both when the
        // script ends and when the process is unwound. The flag tells the two apart, so that only
        // an early end is noted.
        struct Unwinding {
            std::function<void()> onUnwind;
            bool woken = false;
            ~Unwinding() {
                if (!woken) onUnwind();
            }
        };
        Actor* sleeper = Make<Actor>(
            [&](Actor&) {
                Unwinding unwinding{[&] { note("unwound"); }};
                Hold(1);
                Passivate();
                // Must be set before the script ends, or a normal wake-up would also be logged as
                // an unwinding.
                unwinding.woken = true;
                note("woken");
            },
            "Sleeper");
        Actor* control = Make<Actor>(
            [&](Actor&) {
                Hold(5);
                EXPECT_EQ(sleeper->Status, esPassive);
                EXPECT_TRUE(sleeper->HasKeptStack());
                c.act(*sleeper);
            },
            "Control");
        sleeper->Start(0);
        control->Start(0);
        RunSimulation();
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(sleeper->Status, c.after);
        elements.clear();
    }
}

TEST_F(LifecycleTest, PassivateIsTracedAndResumeTracesItsTime) {
    TraceOn();
    Actor* sleeper = Make<Actor>([](Actor&) { Passivate(); }, "Sleeper");
    Actor* control = Make<Actor>(
        [&](Actor&) {
            Hold(2);
            sleeper->Resume(4);
        },
        "Control");
    sleeper->Start(0);
    control->Start(0);
    // Drops the lines of the two Start calls, leaving only what the run itself writes.
    lines.clear();
    RunSimulation();
    // The line for Resume is written when it is called, at 2, and names the time to come, 4.
    // Neither the wake-up at 4 nor the normal end of a process adds a line.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "        0.00 Sleeper goes passive",
                         "        0.00 Control holds until       2.00",
                         "        2.00 Sleeper resumes at        4.00",
                     }));
}

TEST_F(LifecycleTest, StopOfTheCurrentElementFinishesItsProcess) {
    bool after = false;
    Actor* self = Make<Actor>([&](Actor& me) {
        Hold(1);
        // Stop on the current element does not return: the process ends inside the call, so
        // `after` stays false.
        me.Stop();
        after = true;
    });
    self->Start(0);
    TraceOn();
    RunSimulation();
    EXPECT_FALSE(after);
    EXPECT_EQ(self->Status, esData);
    EXPECT_EQ(lines.back(), "        1.00 Actor  finished");
}

TEST_F(LifecycleTest, StopAndLeaveOfTheCurrentElementDestroysItAtTheNextDispatch) {
    OrvekQueue* lock = MakeQueue("Lock");
    bool after = false;
    Actor* self = Make<Actor>([&](Actor& me) {
        me.EnterQueue(*lock);
        Hold(1);
        me.StopAndLeave();
        after = true;
    });
    // The kernel deletes this element during the run. Without giving up ownership first, the
    // fixture would delete it a second time.
    Release(self);
    TraceOn();
    self->Start(0);
    RunSimulation();
    EXPECT_FALSE(after);
    EXPECT_EQ(AllElements().Length(), 0);
    EXPECT_EQ(lock->Length(), 0);
    EXPECT_EQ(lock->TotalPassed(), 1);
    EXPECT_EQ(elementCountText, "Elements: 0");
    // The process ends first, and then the element leaves its queues in the order in which it
    // joined them: Elements when it was made, Lock when its process ran.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "        0.00 Actor starts at       0.00",
                         "        0.00 Actor to tail of Lock",
                         "        0.00 Actor holds until       1.00",
                         "        1.00 Actor  finished and destroyed",
                         "        1.00 Actor out of Elements",
                         "        1.00 Actor out of Lock",
                     }));
}

TEST_F(LifecycleTest, StopAndLeaveOfAnotherElementTakesItOutOfEveryQueue) {
    struct Case {
        const char* name;
        std::function<void(OrvekElement&)> before;
        // The "finished" line appears only if the element was still scheduled when StopAndLeave
        // was called; for an interrupted or passive one, only the queue lines follow.
        bool tracesFinished;
    };
    const Case cases[] = {
        {"scheduled", [](OrvekElement&) {}, true},
        {"interrupted", [](OrvekElement& e) { e.Interrupt(); }, false},
        {"passive", [](OrvekElement& e) { e.CancelProcess(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kernel fresh;
        UsePane();
        lines.clear();
        OrvekQueue* left = MakeQueue("Left");
        OrvekQueue* lock = MakeQueue("Lock");
        bool holderAfterHold = false;
        std::string unwoundIn;
        Actor* holder = Make<Actor>(
            [&](Actor& me) {
                me.EnterQueue(*left);
                me.EnterQueue(*lock);
                // Unwound while the element is whole: still a member of its queues.
                struct Local {
                    Actor& me;
                    OrvekQueue& lock;
                    std::string& seen;
                    // Runs while StopAndLeave unwinds the process, and records whether the element
                    // is still in the lock at that moment. Leaving the queues before the unwinding
                    // would make this "gone".
                    ~Local() { seen = me.IsInQueue(lock) ? "in the lock" : "gone"; }
                } local{me, *lock, unwoundIn};
                Hold(10);
                holderAfterHold = true;
            },
            "Ship");
        // StopAndLeave deletes the holder, so the fixture must not own it any more.
        Release(holder);
        Actor* control = Make<Actor>(
            [&](Actor&) {
                Hold(4);
                c.before(*holder);
                // Tracing is on around this one call, so `lines` holds nothing of the starts, the
                // holds or the operation in `before`.
                TraceOn();
                holder->StopAndLeave();
                Trace().TraceOn = false;
            },
            "Keeper");
        holder->Start(0);
        control->Start(0);
        RunSimulation();
        EXPECT_FALSE(holderAfterHold);
        EXPECT_EQ(unwoundIn, "in the lock");
        std::vector<std::string> expected;
        if (c.tracesFinished) expected.push_back("        4.00 Ship  finished");
        expected.insert(expected.end(), {"        4.00 Ship out of Elements", "        4.00 Ship out of Left",
                                         "        4.00 Ship out of Lock"});
        EXPECT_EQ(lines, expected);
        // The one element left is the Keeper, which stays registered after its process has ended;
        // the one that passed is the Ship.
        EXPECT_EQ(AllElements().Length(), 1);
        EXPECT_EQ(AllElements().TotalPassed(), 1);
        EXPECT_EQ(left->TotalPassed(), 1);
        EXPECT_EQ(lock->TotalPassed(), 1);
        // The Ship entered the lock at 0 and was taken out at 4.
        EXPECT_DOUBLE_EQ(lock->AvgWaitingTime(), 4);
        elements.clear();
        queues.clear();
        // Begins the registries afresh after the elements and queues are gone, so that the next
        // case again finds one element passed and not the sum of both cases.
        ElementRegistriesStartUp();
    }
}

TEST_F(LifecycleTest, TraceLinesOfTheLifecycleOperations) {
    Actor* ship = Make<Actor>([](Actor&) { Hold(30); }, "Ship2");
    Actor* keeper = Make<Actor>(
        [&](Actor&) {
            Hold(12.5);
            ship->Interrupt();
            // After an interruption the trace says "resumes" without a time, while resuming a
            // passive element, as at the end of this script, says "resumes at" with one.
            ship->Resume(20);
            ship->Pause();
            // Cancel writes no line, so in the expected trace the second "interrupted" is followed
            // directly by the line of Start(40).
            ship->Cancel();
            ship->Start(40);
            ship->Stop();
            ship->CancelProcess(); // nothing to take out: passive
            // Stop has discarded the old process, so this resume runs the script from the top: it
            // holds for the full 30, until 12.5 + 30 = 42.5.
            ship->Resume(Now());
        },
        "Keeper");
    TraceOn();
    ship->Start(0);
    keeper->Start(0);
    RunSimulation();
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "        0.00 Ship2 starts at       0.00", "        0.00 Keeper starts at       0.00",
                  "        0.00 Ship2 holds until      30.00", "        0.00 Keeper holds until      12.50",
                  "       12.50 Ship2  interrupted", "       12.50 Ship2 resumes",
                  "       12.50 Ship2  interrupted", "       12.50 Ship2 starts at      40.00",
                  "       12.50 Ship2  finished", "       12.50 Ship2 resumes at       12.50",
                  "       12.50 Ship2 holds until      42.50", // its process began afresh
              }));
}

using LifecycleDeathTest = LibraryTest;

// Every status that an operation does not allow ends the program with the operation's message.
TEST_F(LifecycleDeathTest, MisuseIsFatalWithItsMessage) {
    // The clock as it stands before the messages of Start and Resume. Those of Stop, Cancel and
    // Interrupt are expected without it.
    const std::string at = "        0.00";
    struct Case {
        Operation operation;
        TElementStatus status;
        std::string message;
    };
    const std::string startScheduled = at + " Error(StartProcess): Subject already scheduled";
    // The current element is told what a process does on itself.
    const std::string startCurrent = startScheduled +
                                     ": it is the current element; a process goes on by itself, and waits "
                                     "with Hold, StandBy or Passivate";
    const std::string resumeCurrent =
        at + " Error(ResumeProcess): Subject not passive: it is the current element; a "
             "process goes on by itself, and waits with Hold, StandBy or Passivate "
             "(which another process ends with Resume)";
    const std::string cancelCurrent =
        "Error(Cancel): Subject is not scheduled or interrupted: it is the current "
        "element; a process takes itself out of the schedule with Passivate "
        "(which another process ends with Resume)";
    const std::string startPassive = at + " Error(StartProcess): Subject passive or waiting";
    const std::string notPassive = at + " Error(ResumeProcess): Subject not passive";
    // StopAndLeave reports under the name of Stop, so both operations share this text; likewise
    // Pause shares the message of Interrupt below.
    const std::string isData = "Error(Stop): State of Subject is DATA";
    const std::string notScheduled = "Error(Cancel): Subject is not scheduled or interrupted";
    const std::string notInterruptible = "Error(Interrupt): Subject is not scheduled or already interrupted";
    const Case cases[] = {
        {start, esInterrupted, startScheduled},
        {start, esScheduledOnTime, startScheduled},
        {start, esScheduledOnState, startScheduled},
        {start, esCurrent, startCurrent},
        {start, esClaiming, startPassive},
        {start, esPassive, startPassive},
        {resume, esData, notPassive},
        {resume, esScheduledOnTime, notPassive},
        {resume, esScheduledOnState, notPassive},
        {resume, esCurrent, resumeCurrent},
        {{"Resume(-1)", [](OrvekElement& e) { e.Resume(-1); }},
         esPassive,
         at + " Error(ResumeProcess): Subject resumes before now"},
        {{"Start(NaN)", [](OrvekElement& e) { e.Start(std::nan("")); }},
         esData,
         at + " Error(StartProcess): the time given for Subject is not a number"},
        {{"Resume(NaN)", [](OrvekElement& e) { e.Resume(std::nan("")); }},
         esInterrupted,
         at + " Error(ResumeProcess): the time given for Subject is not a number"},
        {stop, esData, isData},
        {stopAndLeave, esData, isData},
        {cancel, esData, notScheduled},
        {cancel, esClaiming, notScheduled},
        {cancel, esCurrent, cancelCurrent},
        {interrupt, esData, notInterruptible},
        {interrupt, esClaiming, notInterruptible},
        {interrupt, esPassive, notInterruptible},
        {interrupt, esInterrupted, notInterruptible},
        {pause, esData, notInterruptible},
        {pause, esInterrupted, notInterruptible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StatusToString(c.status) + " " + c.operation.name);
        // An element is current only inside its own process, so this status needs a run in which
        // the script applies the operation to itself.
        if (c.status == esCurrent) {
            Actor* subject = Make<Actor>([&](Actor& me) { c.operation.apply(me); }, "Subject");
            subject->Start(0);
            // Exactly compares the whole last line, so the short message for other statuses would
            // not pass for the longer one that the current element gets.
            EXPECT_EXIT(RunSimulation(), ::testing::ExitedWithCode(255), Exactly(c.message));
            // EXPECT_EXIT runs its statement in a child process. In this process the run never
            // took place and the subject is still scheduled, so it is taken out before it is
            // destroyed.
            subject->Stop();
        } else {
            Item* subject = Make<Item>("Subject");
            Prepare(*subject, c.status);
            EXPECT_EXIT(c.operation.apply(*subject), ::testing::ExitedWithCode(255), Exactly(c.message));
        }
        elements.clear();
        ElementRegistriesStartUp(); // the next one is called Subject again
    }
}

TEST_F(LifecycleDeathTest, ResumeBeforeNowIsFatalAtTheClock) {
    Item* subject = Make<Item>("Subject");
    Prepare(*subject, esPassive);
    // Set after Prepare, which counts on a clock at 0. The resume time 4.99 then lies just before
    // the clock.
    SetClock(5);
    EXPECT_EXIT(subject->Resume(4.99), ::testing::ExitedWithCode(255),
                Exactly("        5.00 Error(ResumeProcess): Subject resumes before now"));
}

// The rest of an interrupted hold that a far resume time swallows would be lost silently.
TEST_F(LifecycleDeathTest, ResumeWhoseRestOfAHoldCannotMoveTheClockIsFatal) {
    Actor* subject = Make<Actor>([](Actor&) { Hold(2); }, "Subject");
    Make<Actor>(
        [&](Actor&) {
            subject->Interrupt();
            // The hold until 2 is interrupted at 1, so 1 remains. Doubles near 1e16 are 2 apart,
            // so 1e16 + 1 rounds back to 1e16 and the wait would vanish.
            subject->Resume(1e16);
        },
        "Other")
        ->Start(1);
    subject->Start(0);
    EXPECT_EXIT(
        RunSimulation(), ::testing::ExitedWithCode(255),
        Exactly("        1.00 Error(ResumeProcess): Subject is to wait 1, which a clock at 1e+16 cannot "
                "tell apart from no time at all in double precision; keep simulated times below 1E15"));
}

} // namespace
} // namespace orvek::testing
