// The statements of a process: their traces, their errors outside a process, nested
// suspension, finishing and destruction.

#include "KernelFixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

namespace orvek::testing {
namespace {

using StatementsTest = KernelTest;

// The message is a regular expression for a death test, which is why its parentheses are escaped.
// The statement is a plain function pointer, so the lambdas stored in it cannot capture anything.
struct OutsideCase {
    const char* message;
    void (*statement)();
};

TEST_F(StatementsTest, StatementsOutsideAProcessEndTheProgramWithTheirMessage) {
    const OutsideCase cases[] = {
        {"Error\\(Hold\\): no current Element", [] { Hold(1); }},
        {"Error\\(StandBy\\): no current Element", [] { StandBy(); }},
        {"Error\\(Passivate\\): no current Element", [] { Passivate(); }},
        {"Error\\(finish\\): no current Element", [] { Finish(); }},
        {"Error\\(FinishAndDestroy\\): no current Element", [] { FinishAndDestroy(); }},
    };
    for (const OutsideCase& c : cases) {
        // EXPECT_EXIT runs the statement in a child process, so the exit with code 255 does not
        // end the test program, and the next case starts from the same state as this one.
        EXPECT_EXIT(c.statement(), ::testing::ExitedWithCode(255), c.message);
        // Also from the dispatcher's stack while a process is current (a call handed over
        // from the process): there is no process to suspend.
        EXPECT_EXIT(
            {
                Scripted p("P", [&](Scripted&) { CallOnMainStack(c.statement); });
                p.ScheduleProcess(0);
                RunSimulation();
            },
            ::testing::ExitedWithCode(255), c.message);
    }
}

// The order of the lines follows the clock. Waker starts at 0 and holds until 19. Ship2 starts at
// 12.5, holds 5 and reaches StandBy at 17.50. It is taken again without the clock moving, so it
// also goes passive at 17.50. At 19 Waker schedules Ship2 for the present time but still finishes
// first, because Ship2 has to wait until Waker gives up control.
TEST_F(StatementsTest, TraceLinesOfTheStatements) {
    TracePane();
    Scripted p("Ship2", [](Scripted&) {
        Hold(5);
        StandBy();
        Passivate();
        Finish();
    });
    // This element is never scheduled, so its body does not run and no line for Ship3 is expected.
    // As a local object it could not be destroyed by FinishAndDestroy either.
    Scripted q("Ship3", [](Scripted&) { FinishAndDestroy(); });
    p.ScheduleProcess(12.5);
    // It has to come from new, since FinishAndDestroy deletes it during the run. The test must not
    // delete it or use the pointer afterwards.
    auto* destroyed = new Scripted("Ship4", [](Scripted&) { FinishAndDestroy(); });
    destroyed->ScheduleProcess(20);
    Scripted waker("Waker", [&](Scripted&) {
        Hold(19);
        p.ScheduleProcess(19); // what Resume does for a passive element
        Finish();
    });
    waker.ScheduleProcess(0);
    RunSimulation();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "        0.00 Waker holds until      19.00",
                         "       12.50 Ship2 holds until      17.50",
                         "       17.50 Ship2 goes into StandBy",
                         "       17.50 Ship2 goes passive",
                         "       19.00 Waker  finished",
                         "       19.00 Ship2  finished",
                         "       20.00 Ship4  finished and destroyed",
                     }));
}

TEST_F(StatementsTest, NothingIsWrittenWithTracingOffOrDisabled) {
    // The pane is set without turning tracing on. The first Hold therefore runs with tracing off,
    // and the second Hold and Finish run with TraceOn set but TraceEnabled cleared. A line from
    // any of the three would end up in lines.
    SetTracePane([this](const std::string& line) { lines.push_back(line); });
    Scripted p("P", [](Scripted&) {
        Hold(1);
        Trace().TraceOn = true;
        Trace().TraceEnabled = false;
        Hold(1);
        Finish();
    });
    p.ScheduleProcess(0);
    RunSimulation();
    EXPECT_TRUE(lines.empty());
}

TEST_F(StatementsTest, TraceFileLinesCarryTheTimeOfDayAndAreAppended) {
    const std::string path = ::testing::TempDir() + "orvek-trace-test.txt";
    // The stream that writes the earlier line is a temporary, closed at the end of its statement,
    // so the text is in the file before the run opens it for tracing.
    std::remove(path.c_str());
    { std::ofstream(path) << "earlier line\n"; }
    Trace().TraceOn = true;
    Trace().OutputToFile = true;
    Trace().OutputName = path;
    Scripted p("Ship2", [](Scripted&) { Hold(5); });
    p.ScheduleProcess(12.5);
    RunSimulation();
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // The earlier line survives, so the trace file is extended and not truncated. The hold ends at
    // 12.5 + 5 = 17.50. The body then returns without calling Finish, and no further line is
    // expected for that.
    EXPECT_EQ(text.str(), "earlier line\nWALL/       12.50 Ship2 holds until      17.50\n");
    std::remove(path.c_str());
}

TEST_F(StatementsTest, TraceFileThatCannotBeOpenedFallsBackToThePaneWithAWarning) {
    TracePane();
    Trace().OutputToFile = true;
    // The folder does not exist, so opening the file fails at the first trace line. One warning is
    // given, OutputToFile is cleared and that same line goes to the pane, still with the prefix of
    // a file line.
    Trace().OutputName = ::testing::TempDir() + "no-such-folder/trace.txt";
    Scripted p("P", [](Scripted&) { Hold(1); });
    p.ScheduleProcess(0);
    RunSimulation();
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(host.warnings[0], "Error opening file " + Trace().OutputName);
    EXPECT_FALSE(Trace().OutputToFile);
    EXPECT_EQ(lines, (std::vector<std::string>{"WALL/        0.00 P holds until       1.00"}));
}

// Holds three calls deep and checks its locals at every level after each resumption.
class Nested : public OrvekProcessElement {
public:
    // Points to the test's log and is not owned; the log must outlive the element.
    std::vector<std::string>* log;
    explicit Nested(std::vector<std::string>* l) : OrvekProcessElement("Nested", 0), log(l) {}
    void Process() override { Level(1, 100); }

private:
    // The buffer is filled before the deeper call and read after it, so it comes out wrong if the
    // stack is not kept intact across a suspension. The values double on the way down: 100, 200,
    // 400.
    void Level(int depth, int value) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "depth %d value %d", depth, value);
        if (depth < 3) {
            Level(depth + 1, value * 2);
        } else {
            for (int i = 0; i < 3; ++i)
                Hold(1);
        }
        // Reached from the innermost level outwards, so depth 3 is logged first. Just that level
        // holds, three times 1 from clock 0, and the outer levels return without moving the clock;
        // all three lines therefore show 3.00.
        log->push_back(std::string(buffer) + " at " + FormatFixed(Now(), 2));
    }
};

TEST_F(StatementsTest, NestedHoldsResumeInTheInnermostCallWithLocalsIntact) {
    Nested nested(&log);
    nested.ScheduleProcess(0);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"depth 3 value 400 at 3.00", "depth 2 value 200 at 3.00",
                                             "depth 1 value 100 at 3.00"}));
}

class Destroyed : public OrvekProcessElement {
public:
    std::vector<std::string>* log;
    explicit Destroyed(std::vector<std::string>* l) : OrvekProcessElement("Destroyed", 0), log(l) {}
    // Logs which element is current and what the clock shows at the moment of deletion, so the
    // test can tell when in the dispatch the element is freed.
    ~Destroyed() override {
        log->push_back(std::string("destroyed, current ") +
                       (CurrentElement() ? CurrentElement()->Name : "none") + " at " + FormatFixed(Now(), 2));
    }
    void Process() override {
        Hold(2);
        log->push_back("finishing");
        FinishAndDestroy();
    }
};

// The element starts at 1 and holds 2, so it finishes at 3. Its destructor runs with no current
// element and with the clock still at 3.00, which places the deletion after the process has given
// up control and before the clock moves on to Later's event at 5.
TEST_F(StatementsTest, FinishAndDestroyFreesTheElementAtTheStartOfTheNextDispatch) {
    auto* element = new Destroyed(&log);
    element->ScheduleProcess(1);
    Scripted later("Later", [&](Scripted&) { Note("Later"); });
    later.ScheduleProcess(5);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"finishing", "destroyed, current none at 3.00", "Later@5.00"}));
}

TEST_F(StatementsTest, FinishedElementStartedAgainRunsItsProcessFromTheBeginning) {
    int starts = 0;
    Scripted worker("Worker", [&](Scripted&) {
        // The counter lives outside the body, so a second start shows up as "start 2". A process
        // that merely continued after Finish would log nothing more.
        Note("start " + std::to_string(++starts));
        Finish();
    });
    Scripted boss("Boss", [&](Scripted&) {
        Hold(3);
        // A finished element is back at esData, unlike a passive one, and can be scheduled again.
        // Boss does so at 3 for one unit later, hence the second start at 4.00.
        EXPECT_EQ(worker.Status, esData);
        worker.ScheduleProcess(Now() + 1);
    });
    worker.ScheduleProcess(0);
    boss.ScheduleProcess(0);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"start 1@0.00", "start 2@4.00"}));
}

TEST_F(StatementsTest, StandByLoopIsActivatedOnceAfterEveryTimeEventUntilItsConditionHolds) {
    int produced = 0;
    int checks = 0;
    // Consumer enters standby at 0.5 and is taken in the pass after that same event, which is
    // check 1 with nothing produced. The events at 1 and 2 give checks 2 and 3, and at 3 the
    // condition holds, so the loop ends with 3 checks.
    Scripted consumer("Consumer", [&](Scripted&) {
        StandBy(); // first into standby from its time activation
        checks = 0;
        while (produced < 3) {
            ++checks;
            StandBy();
        }
        Note("Consumer done after " + std::to_string(checks) + " checks");
    });
    Scripted producer("Producer", [&](Scripted&) {
        for (;;) {
            Hold(1);
            ++produced;
        }
    });
    consumer.ScheduleProcess(0.5);
    producer.ScheduleProcess(0);
    // Producer loops forever, so without a stop time the run would not end.
    SetStopTime(10);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"Consumer done after 3 checks@3.00"}));
}

// A passive process costs no activation while it waits, keeps its locals, and goes on after
// Passivate when scheduled again; one still passive when its element goes is unwound.
TEST_F(StatementsTest, PassivatedProcessWaitsWithoutActivationsUntilScheduledAgain) {
    bool unwound = false;
    // Its destructor sets the flag, which makes the unwinding of a suspended stack visible from
    // outside. The flag is held by reference and must outlive the process.
    struct Sentinel {
        bool& flag;
        ~Sentinel() { flag = true; }
    };
    Scripted sleeper("Sleeper", [&](Scripted&) {
        const int local = 42;
        Passivate();
        Note("Sleeper woken with " + std::to_string(local));
        Hold(1);
        Note("Sleeper");
    });
    // Held by a pointer so that the test can destroy the element after the run, while its process
    // is still suspended in Passivate.
    auto forgotten = std::make_unique<Scripted>("Forgotten", [&](Scripted&) {
        Sentinel sentinel{unwound};
        Passivate();
        Note("Forgotten woken"); // never
    });
    std::uint64_t activationsWhilePassive = 0;
    Scripted waker("Waker", [&](Scripted&) {
        Hold(5);
        EXPECT_EQ(sleeper.Status, esPassive);
        EXPECT_FALSE(sleeper.Scheduled());
        EXPECT_TRUE(sleeper.HasKeptStack());
        EXPECT_EQ(sleeper.EventTime, Never);
        // The difference counts the ten resumptions of this loop and nothing else, provided the
        // two passive processes are left alone. The loop takes the clock from 5 to 15, so Sleeper
        // is woken at 17 and, after its Hold(1), logs again at 18.
        const std::uint64_t before = ActivationCount();
        for (int i = 0; i < 10; ++i)
            Hold(1); // ten time events: a StandBy loop would have run after each
        activationsWhilePassive = ActivationCount() - before;
        sleeper.ScheduleProcess(Now() + 2);
    });
    sleeper.ScheduleProcess(0);
    forgotten->ScheduleProcess(0);
    waker.ScheduleProcess(0);
    RunSimulation();
    EXPECT_EQ(activationsWhilePassive, 10u); // the waker's own
    EXPECT_EQ(log, (std::vector<std::string>{"Sleeper woken with 42@17.00", "Sleeper@18.00"}));
    EXPECT_EQ(forgotten->Status, esPassive);
    EXPECT_FALSE(unwound);
    // The run leaves the passive process suspended with its locals alive. Destroying the element
    // unwinds that stack and runs the Sentinel's destructor, without the code after Passivate
    // being executed.
    forgotten.reset();
    EXPECT_TRUE(unwound);
}

// A StandBy loop keeps its place in the state list; a process that comes to StandBy from
// Passivate joins at the tail, even when it was resumed onto the state list and is taken in
// the middle of a pass.
TEST_F(StatementsTest, StandByAfterPassivateGoesToTheTailOfTheStateList) {
    Scripted first("First", [&](Scripted&) {
        Passivate();
        for (int i = 0; i < 2; ++i) {
            StandBy();
            Note("First");
        }
    });
    Scripted waker("Waker", [&](Scripted&) {
        Hold(1);
        first.ScheduleProcess(0); // a time before the clock: the tail of the state list
        for (int i = 0; i < 2; ++i) {
            StandBy(); // behind First
            Note("Waker");
        }
    });
    // Its events supply further passes over the state list. It is scheduled after Waker, so its
    // event at 1 follows Waker's at the same clock; the second pair of log entries comes from the
    // pass after it and is again at 1.00.
    Scripted ticker("Ticker", [&](Scripted&) {
        for (int i = 0; i < 3; ++i)
            Hold(1);
    });
    first.ScheduleProcess(0);
    waker.ScheduleProcess(0);
    ticker.ScheduleProcess(0);
    RunSimulation();
    // First leaves Passivate in the pass after the waker's event and goes behind the waker,
    // so that the same pass takes it once more (keeping its place, it would wait for the next).
    EXPECT_EQ(log, (std::vector<std::string>{"Waker@1.00", "First@1.00", "Waker@1.00", "First@1.00"}));
}

TEST_F(StatementsTest, TimeThatIsNotANumberIsAFatalErrorAmongManyProcesses) {
    struct Case {
        const char* name;
        std::function<void(Scripted& subject)> misuse;
        const char* message;
    };
    // A NaN compares false with everything, so it has no place in an order of event times.
    const double nan = std::nan("");
    const Case cases[] = {
        {"Hold", [&](Scripted&) { Hold(nan); },
         "        2.00 Error\\(Hold\\): the time given for Subject is not a number"},
        {"ScheduleProcess", [&](Scripted& subject) { subject.ScheduleProcess(nan); },
         "        2.00 Error\\(ScheduleProcess\\): the time given for Subject is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                std::vector<std::unique_ptr<Scripted>> others;
                for (int i = 0; i < 50; ++i) {
                    others.push_back(std::make_unique<Scripted>("Other", [](Scripted&) {
                        for (;;)
                            Hold(1);
                    }));
                    // Spreads the starts over 0, 1 and 2, so the bad time meets a schedule holding
                    // many other notices and not an empty one.
                    others.back()->ScheduleProcess(i % 3);
                }
                Scripted subject("Subject", [&](Scripted& self) {
                    // Moves the clock to 2 first, which is the 2.00 at the start of the expected
                    // messages.
                    Hold(2);
                    c.misuse(self);
                });
                subject.ScheduleProcess(0);
                SetStopTime(10);
                RunSimulation();
                std::exit(0); // the run must not end as if it succeeded
            },
            ::testing::ExitedWithCode(255), c.message);
    }
}

TEST_F(StatementsTest, NegativeHoldActivatesAtTheClockAfterTheNoticesWaitingThere) {
    for (const double duration : {-3.0, -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(duration);
        // Both durations need a clock that starts afresh. The first round ends at 6, after which
        // the times 5 and 6 would no longer lie ahead.
        TestKernel fresh(host);
        log.clear();
        lines.clear();
        TracePane();
        double eventTime = 0;
        Scripted waiting("Waiting", [&](Scripted&) { Note("Waiting"); });
        Scripted later("Later", [&](Scripted&) { Note("Later"); });
        Scripted back("Back", [&](Scripted&) {
            Hold(duration);
            Note("Back");
        });
        // Observer is scheduled for 5 after Back, so it runs once Back has called Hold but before
        // Back resumes. It can therefore read the event time that the negative hold was given: 5,
        // and not 2 or minus infinity.
        Scripted observer("Observer", [&](Scripted&) { eventTime = back.EventTime; });
        back.ScheduleProcess(5);
        waiting.ScheduleProcess(5);
        observer.ScheduleProcess(5);
        later.ScheduleProcess(6);
        RunSimulation();
        EXPECT_EQ(eventTime, 5);
        EXPECT_EQ(log, (std::vector<std::string>{"Waiting@5.00", "Back@5.00", "Later@6.00"}));
        EXPECT_EQ(lines.front(), "        5.00 Back holds until       5.00"); // where it waits
    }
}

TEST_F(StatementsTest, HoldThatCannotMoveTheClockIsAFatalErrorInsteadOfAnEndlessLoop) {
    struct Case {
        double clock;
        double duration;
        const char* message;
    };
    // Doubles near 1e16 lie 2 apart, so 1e16 + 1 rounds back to 1e16. Near 1 the spacing is about
    // 2.2e-16, so adding 1e-17 changes nothing. In both cases the loop below would hold forever at
    // one clock.
    const Case cases[] = {
        {1e16, 1,
         "Error\\(Hold\\): Subject is to wait 1, which a clock at 1e\\+16 cannot tell apart from no time"},
        {1, 1e-17, "Error\\(Hold\\): Subject is to wait 1e-17, which a clock at 1 cannot tell apart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        EXPECT_EXIT(
            {
                Scripted subject("Subject", [&](Scripted&) {
                    for (;;)
                        Hold(c.duration);
                });
                subject.ScheduleProcess(c.clock);
                RunSimulation();
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), c.message);
    }
    // The smallest step the clock can take is still a step.
    Scripted stepper("Stepper", [](Scripted&) { Hold(2); });
    // The next double after 1e16 is 1e16 + 2, so this hold does move the clock and must be
    // accepted.
    stepper.ScheduleProcess(1e16);
    RunSimulation();
    EXPECT_EQ(Now(), 1e16 + 2);
}

// FinishAndDestroy frees the element with delete, which only an element made with new allows.
TEST_F(StatementsTest, FinishAndDestroyOfAnElementNotMadeWithNewIsAFatalError) {
    auto body = [](Scripted&) { FinishAndDestroy(); };
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"a local object",
         [&] {
             Scripted local("Ship5", body);
             local.ScheduleProcess(1);
             RunSimulation();
         }},
        {"a member of an object made with new",
         [&] {
             struct Holder {
                 Scripted element;
             };
             // The holder comes from new, but the element is just a part of that block. Deleting
             // the element would free memory that was allocated for the Holder.
             auto* holder = new Holder{Scripted("Ship5", body)};
             holder->element.ScheduleProcess(1);
             RunSimulation();
         }},
        {"placed in a buffer",
         [&] {
             alignas(Scripted) static unsigned char buffer[sizeof(Scripted)];
             auto* placed = new (buffer) Scripted("Ship5", body);
             placed->ScheduleProcess(1);
             RunSimulation();
         }},
        {"owned by a shared pointer",
         [&] {
             // make_shared normally puts the object and its reference counts in one block, and the
             // shared pointer still owns it, so a delete by the kernel would be wrong on both
             // counts.
             auto shared = std::make_shared<Scripted>("Ship5", body);
             shared->ScheduleProcess(1);
             RunSimulation();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(255),
                    "        1.00 Error\\(FinishAndDestroy\\): Ship5 was not made with new, so it cannot be "
                    "destroyed; end its process with Finish");
    }
    // Made with new, by the element's own operator or through make_unique: destroyed.
    auto* made = new Scripted("Made", body);
    // release gives up the pointer's ownership. Otherwise the temporary unique_ptr would delete
    // the element at the end of this statement, before the run starts.
    std::make_unique<Scripted>("Unique", body).release()->ScheduleProcess(0);
    made->ScheduleProcess(0);
    RunSimulation();
    EXPECT_EQ(GetRunState(), rsEnded);
}

} // namespace
} // namespace orvek::testing
