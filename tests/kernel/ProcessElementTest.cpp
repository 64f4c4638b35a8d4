// Scheduling, removing, interrupting and cancelling processes, with their suspended state
// kept, discarded or restarted.

#include "KernelFixture.h"

namespace orvek::testing {
namespace {

// Runs small scripted processes against one another on a simulated clock and compares the log of
// names and times with the order the kernel must produce. Make turns a lambda into an element
// owned by the fixture, and one process, often Boss, acts on another while that one is suspended.
// Bodies capture test locals by reference and run only inside RunSimulation, so a pointer may be
// filled in after the lambda that uses it is written. Status, HasKeptStack and the unwound counter
// then tell whether a suspended body was kept or discarded.
class ProcessElementTest : public KernelTest {
protected:
    // Processes still suspended are unwound at shut-down, after the test body: what they
    // count must outlive it.
    int unwound = 0;
    // Hides the base fixture's list of the same name. Members are destroyed in reverse order, so
    // declaring this one after the counter lets the elements go while the counter still exists.
    std::vector<std::unique_ptr<OrvekProcessElement>> owned;
    // The returned pointer doesn't own the element. The downcast is valid because the line before
    // it has just put a Scripted at the back.
    template <typename Body> Scripted* Make(const std::string& name, Body body) {
        owned.push_back(std::make_unique<Scripted>(name, body));
        return static_cast<Scripted*>(owned.back().get());
    }
};

// Counts its destructions, to see a discarded process unwound.
struct Sentinel {
    int* count;
    // Runs on an ordinary return as well as on unwinding, so a count shows only that the body's
    // locals are gone.
    ~Sentinel() { ++*count; }
};

TEST_F(ProcessElementTest, TimeBelowTheClockGoesToTheStateListAndRunsInTheNextPass) {
    Scripted* late = Make("Late", [&](Scripted&) { Note("Late"); });
    Make("Starter", [&](Scripted&) {
        Note("Starter");
        // Asks for 5 - 3 = 2, already past; the event time becomes the clock, 5, and Late runs
        // once Starter gives way in its Hold.
        late->ScheduleProcess(Now() - 3);
        EXPECT_EQ(late->Status, esScheduledOnState);
        EXPECT_EQ(late->EventTime, 5);
        Hold(1);
        Note("Starter");
    })->ScheduleProcess(5);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"Starter@5.00", "Late@5.00", "Starter@6.00"}));
}

TEST_F(ProcessElementTest, TimeEqualToTheClockComesAfterNoticesAlreadyWaitingThen) {
    Scripted* b = Make("B", [&](Scripted&) { Note("B"); });
    Scripted* c = Make("C", [&](Scripted&) { Note("C"); });
    Make("A", [&](Scripted&) {
        Note("A");
        // B already has its notice for 2 when A runs, so C, added for the same time, follows it.
        c->ScheduleProcess(Now());
    })->ScheduleProcess(2);
    b->ScheduleProcess(2);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"A@2.00", "B@2.00", "C@2.00"}));
}

TEST_F(ProcessElementTest, InterruptedHoldContinuesInsideTheHoldWithItsLocals) {
    Scripted* worker = Make("Worker", [&](Scripted&) {
        int local = 42;
        Hold(10);
        Note("Worker resumed with " + std::to_string(local));
    });
    Make("Boss", [&](Scripted&) {
        Hold(3);
        ASSERT_TRUE(worker->Scheduled());
        worker->InterruptProcess();
        EXPECT_EQ(worker->Status, esInterrupted);
        EXPECT_EQ(worker->EventTime, Never);
        EXPECT_TRUE(worker->HasKeptStack());
        Hold(4);
        // Interrupted at 3 with 7 of its 10 units left, the worker resumes at 7 + 2 = 9. The new
        // time replaces the rest of the hold, and the kept stack goes back into use.
        worker->ScheduleProcess(Now() + 2);
        EXPECT_FALSE(worker->HasKeptStack());
    })->ScheduleProcess(0);
    worker->ScheduleProcess(0);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"Worker resumed with 42@9.00"}));
}

TEST_F(ProcessElementTest, CancelledProcessIsPassiveAndKeepsItsPlaceInItsCode) {
    Scripted* worker = Make("Worker", [&](Scripted&) {
        Note("first");
        Hold(10);
        Note("after hold");
    });
    Make("Boss", [&](Scripted&) {
        Hold(1);
        worker->CancelProcess();
        EXPECT_EQ(worker->Status, esPassive);
        EXPECT_TRUE(worker->HasKeptStack());
        // Ends the hold at 2 instead of 10; the log shows no second "first", so the body went on
        // from where it stood.
        worker->ScheduleProcess(Now() + 1);
    })->ScheduleProcess(0);
    worker->ScheduleProcess(0);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"first@0.00", "after hold@2.00"}));
}

TEST_F(ProcessElementTest, InterruptedBeforeItsFirstActivationStartsFromTheBeginning) {
    Scripted* worker = Make("Worker", [&](Scripted&) { Note("start"); });
    worker->ScheduleProcess(5);
    // The body has not run yet, so there is no stack to keep, and the later call starts it at 7.
    worker->InterruptProcess();
    EXPECT_FALSE(worker->HasKeptStack());
    EXPECT_FALSE(worker->Scheduled());
    worker->ScheduleProcess(7);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"start@7.00"}));
}

TEST_F(ProcessElementTest, RemovedProcessIsUnwoundAndRestartsFromTheBeginning) {
    // Lives outside the body, so the count survives the unwinding and tells the second start from
    // the first.
    int starts = 0;
    Scripted* worker = Make("Worker", [&](Scripted&) {
        Sentinel sentinel{&unwound};
        Note("start " + std::to_string(++starts));
        Hold(10);
        Note("never after a removal");
    });
    Make("Boss", [&](Scripted&) {
        Hold(1);
        worker->RemoveProcess(false);
        EXPECT_EQ(unwound, 1);
        EXPECT_EQ(worker->Status, esPassive);
        EXPECT_FALSE(worker->Scheduled());
        Hold(1);
        worker->ScheduleProcess(Now());
    })->ScheduleProcess(0);
    worker->ScheduleProcess(0);
    // The second start, at 2, holds until 12; stopping at 5 keeps its last note out of the log.
    SetStopTime(5);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"start 1@0.00", "start 2@2.00"}));
}

TEST_F(ProcessElementTest, CancelResumeDiscardsTheKeptProcess) {
    Scripted* worker = Make("Worker", [&](Scripted&) {
        Sentinel sentinel{&unwound};
        Note("start");
        Hold(10);
        Note("never");
    });
    Make("Boss", [&](Scripted&) {
        Hold(1);
        worker->InterruptProcess();
        // Unwinds the interrupted stack at once and leaves esData, where RemoveProcess above
        // leaves esPassive.
        worker->CancelResume();
        EXPECT_EQ(unwound, 1);
        EXPECT_EQ(worker->Status, esData);
        worker->ScheduleProcess(Now() + 1);
    })->ScheduleProcess(0);
    worker->ScheduleProcess(0);
    SetStopTime(5);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"start@0.00", "start@2.00"}));
}

TEST_F(ProcessElementTest, InterruptingTheNextOneOfAPassLetsThePassGoOnWithTheOneAfter) {
    Scripted *b = nullptr, *c = nullptr;
    bool interrupted = false;
    Make("A", [&](Scripted&) {
        for (;;) {
            Note("A");
            // Interrupts once only: B is not scheduled again, so A's second round must leave it
            // alone.
            if (!interrupted) {
                interrupted = true;
                b->InterruptProcess(); // B is the pass's next notice
            }
            StandBy();
        }
    })->ScheduleProcess(-1);
    b = Make("B", [&](Scripted&) {
        for (;;) {
            Note("B");
            StandBy();
        }
    });
    b->ScheduleProcess(-1);
    c = Make("C", [&](Scripted&) { Note("C"); });
    c->ScheduleProcess(-1);
    // Sets the stop time to the current clock, so the run ends at 1 before A can log another
    // round.
    Make("T", [&](Scripted&) { SetStopTime(Now()); })->ScheduleProcess(1);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"A@0.00", "C@0.00", "A@0.00"}));
}

TEST_F(ProcessElementTest, ClassWithoutAProcessWarnsStaysCurrentAndTheRunGoesOn) {
    // Uses the base class directly, with no process of its own, to provoke the warning.
    OrvekProcessElement bare("Bare", 0);
    Make("After", [&](Scripted&) { Note("After"); })->ScheduleProcess(4);
    bare.ScheduleProcess(2.5);
    RunSimulation();
    EXPECT_EQ(host.warnings, (std::vector<std::string>{"      2.50 Warning: Bare has no process defined"}));
    EXPECT_EQ(bare.Status, esCurrent);
    EXPECT_FALSE(bare.Scheduled());
    EXPECT_EQ(log, (std::vector<std::string>{"After@4.00"}));
}

TEST_F(ProcessElementTest, ProcessThatReturnsIsTreatedAsFinished) {
    Scripted* once = Make("Once", [&](Scripted&) { Note("Once"); });
    once->ScheduleProcess(1);
    RunSimulation();
    EXPECT_EQ(once->Status, esData);
    EXPECT_EQ(log, (std::vector<std::string>{"Once@1.00"}));
}

TEST_F(ProcessElementTest, DestroyingAnElementWithASuspendedProcessUnwindsIt) {
    // Not made through Make, because Killer deletes it and an owning list would delete it again.
    auto* victim = new Scripted("Victim", [&](Scripted&) {
        Sentinel sentinel{&unwound};
        Hold(100);
    });
    victim->ScheduleProcess(0);
    Make("Killer", [&](Scripted&) {
        Hold(1);
        delete victim;
        EXPECT_EQ(unwound, 1);
        Note("Killer");
    })->ScheduleProcess(0);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"Killer@1.00"}));
    EXPECT_EQ(Now(), 1); // the victim's event at 100 went with it
}

TEST_F(ProcessElementTest, ExceptionLeavingAProcessIsAFatalErrorNamingIt) {
    // The statement runs in a child process, since the host's Fatal ends the program. The expected
    // text is matched against its standard error.
    EXPECT_EXIT(
        {
            Scripted thrower("Thrower", [](Scripted&) {
                Hold(1);
                throw std::runtime_error("bad input");
            });
            thrower.ScheduleProcess(0);
            RunSimulation();
        },
        ::testing::ExitedWithCode(255),
        "        1.00 Error: the process of Thrower ended with an exception: bad input");
}

} // namespace
} // namespace orvek::testing
