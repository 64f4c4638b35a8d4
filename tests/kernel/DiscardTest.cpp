// Discarded processes: unwound on their own stacks while their elements are whole, their
// destructors free to write traces, and a process that swallows its unwinding stopped.

#include "KernelFixture.h"

#include <memory>

namespace orvek::testing {
namespace {

using DiscardTest = KernelTest;

// Runs `atEnd` when the process that holds it is unwound.
struct OnUnwind {
    std::function<void()> atEnd;
    // Runs on any exit from the scope, a normal one included, so the processes here hold far past
    // the time of the discard. An exception may not leave a destructor, so atEnd must not throw.
    ~OnUnwind() { atEnd(); }
};

struct SwallowCase {
    const char* name;
    void (*afterwards)(); // what the process does after catching everything
};

TEST_F(DiscardTest, ProcessThatSwallowsItsUnwindingIsAFatalErrorNamingIt) {
    // Going back into the kernel, ending by Finish and simply returning are the ways on after the
    // catch; each must be met by the same error.
    const SwallowCase cases[] = {
        {"holds", [] { Hold(1); }},
        {"stands by", [] { StandBy(); }},
        {"finishes", [] { Finish(); }},
        {"returns from Process", [] {}},
    };
    // Matched against the error output as a regular expression, hence the escaped brackets. The
    // clock reads 1.00 because Stopper discards at 1, while Swallower is still in its hold until
    // 100.
    const char* message =
        "        1.00 Error: the process of Swallower went on after it was discarded: a catch "
        "\\(...\\) in it must rethrow";
    // EXPECT_EXIT runs its block in a child process, so each case gets its own fatal end and the
    // loop goes on to the next.
    for (const SwallowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The catch takes the exception that carries the unwinding and does not pass it on, so the
        // process is still running code when its stack should be gone.
        auto swallower = [&](Scripted&) {
            try {
                Hold(100);
            } catch (...) {
            }
            c.afterwards();
        };
        // Discarded by another process.
        EXPECT_EXIT(
            {
                Scripted a("Swallower", swallower);
                Scripted b("Stopper", [&](Scripted&) {
                    a.RemoveProcess(true);
                    Hold(1);
                });
                a.ScheduleProcess(0);
                b.ScheduleProcess(1);
                RunSimulation();
            },
            ::testing::ExitedWithCode(255), message);
        // Discarded from the dispatcher's stack, at the end of the run.
        EXPECT_EXIT(
            {
                Scripted a("Swallower", swallower);
                a.ScheduleProcess(0);
                SetStopTime(1);
                RunSimulation();
                ShutDown();
            },
            ::testing::ExitedWithCode(255), "Error: the process of Swallower went on after it was discarded");
    }
}

// An element whose process's locals look at the element while they are unwound.
class Inspected : public OrvekProcessElement {
public:
    explicit Inspected(std::vector<std::string>& seen)
        : OrvekProcessElement("Inspected", Now()), seen_(seen) {}
    // The body of this destructor runs before the base class's, so a process unwound only by the
    // base destructor would already read "destroyed". Reading "whole" shows that the unwinding
    // came first.
    ~Inspected() override { state_ = "destroyed"; }
    void Process() override {
        OnUnwind local{[this] { seen_.push_back(state_); }};
        Hold(100);
    }

private:
    std::vector<std::string>& seen_;
    std::string state_ = "whole";
};

// Covers two states: one element still waits in its hold until 100, the other was interrupted at
// 1. Both are made with new, since delete is the operation under test.
TEST_F(DiscardTest, DeletingAnElementUnwindsItsProcessWhileTheElementIsWhole) {
    std::vector<std::string> seen;
    auto* scheduled = new Inspected(seen);
    auto* interrupted = new Inspected(seen);
    scheduled->ScheduleProcess(0);
    interrupted->ScheduleProcess(0);
    Scripted interrupter("Interrupter", [&](Scripted&) { interrupted->InterruptProcess(); });
    interrupter.ScheduleProcess(1);
    SetStopTime(2);
    RunSimulation();
    // Without a kept stack the second delete would have nothing to unwind.
    ASSERT_TRUE(interrupted->HasKeptStack());
    delete scheduled;
    delete interrupted;
    EXPECT_EQ(seen, (std::vector<std::string>{"whole", "whole"}));
}

TEST_F(DiscardTest, DestructorsOfAnUnwoundProcessMayWriteTraceLines) {
    TracePane();
    auto traced = [](Scripted& self) {
        OnUnwind local{[&self] { WriteTraceLine(self.Name + " unwound at " + FormatFixed(Now(), 2)); }};
        Hold(100);
    };
    Scripted byProcess("ByProcess", traced);
    Scripted byShutDown("ByShutDown", traced);
    // Discards ByProcess at 1 from another process; ByShutDown is left holding when the run stops
    // at 2 and is unwound by ShutDown, with the clock still at 2.
    Scripted stopper("Stopper", [&](Scripted&) { byProcess.RemoveProcess(true); });
    byProcess.ScheduleProcess(0);
    byShutDown.ScheduleProcess(0);
    stopper.ScheduleProcess(1);
    SetStopTime(2);
    RunSimulation();
    ShutDown();
    std::vector<std::string> unwound;
    for (const std::string& line : lines)
        if (line.find("unwound") != std::string::npos) unwound.push_back(line);
    EXPECT_EQ(unwound, (std::vector<std::string>{"ByProcess unwound at 1.00", "ByShutDown unwound at 2.00"}));
}

TEST_F(DiscardTest, UnwindingProcessMayDiscardAnotherOne) {
    std::vector<std::string> order;
    // Kept by pointer, so that a destructor in outer can delete it in the middle of outer's own
    // unwinding.
    auto inner = std::make_unique<Scripted>("Inner", [&](Scripted&) {
        OnUnwind local{[&] { order.push_back("inner unwound"); }};
        Hold(100);
    });
    Scripted outer("Outer", [&](Scripted&) {
        OnUnwind local{[&] {
            order.push_back("outer unwinding");
            inner.reset(); // a suspended process discarded from a process being unwound
            order.push_back("outer unwound");
        }};
        Hold(100);
    });
    Scripted stopper("Stopper", [&](Scripted&) {
        outer.RemoveProcess(true);
        Note("Stopper goes on");
    });
    // Both are in their holds until 100 when Stopper acts at 1. Control then goes from Stopper to
    // outer, from there to inner, and back the same way, so inner's line falls between outer's two
    // and Stopper writes its note last.
    inner->ScheduleProcess(0);
    outer.ScheduleProcess(0);
    stopper.ScheduleProcess(1);
    SetStopTime(2);
    RunSimulation();
    EXPECT_EQ(order, (std::vector<std::string>{"outer unwinding", "inner unwound", "outer unwound"}));
    EXPECT_EQ(log, (std::vector<std::string>{"Stopper goes on@1.00"}));
}

// An element made with new whose process, holding, has a local that does what the case says
// when it is unwound.
class SelfHarming : public OrvekProcessElement {
public:
    explicit SelfHarming(std::function<void(SelfHarming*)> atUnwind)
        : OrvekProcessElement("Harmer", Now()), atUnwind_(std::move(atUnwind)) {}
    void Process() override {
        OnUnwind local{[this] { atUnwind_(this); }};
        Hold(100);
    }

private:
    std::function<void(SelfHarming*)> atUnwind_;
};

struct UnwindMistakeCase {
    const char* name;
    std::function<void(SelfHarming*)> atUnwind;
    std::function<void(SelfHarming*)> discard; // what another process does to it at 1
    const char* message;
};

TEST_F(DiscardTest, MistakesOfAnUnwindingProcessAreFatalErrorsSayingWhatHappened) {
    const char* deleted = "        1.00 Error: Harmer destroyed while its process was being unwound";
    // The first two cases differ in how the discard begins, by RemoveProcess or by delete, and
    // must give the same error; the other two call the kernel from a destructor and must be told
    // which call it was.
    const UnwindMistakeCase cases[] = {
        {"a local deletes the element another process stops", [](SelfHarming* me) { delete me; },
         [](SelfHarming* e) { e->RemoveProcess(true); }, deleted},
        {"a local deletes the element another process deletes", [](SelfHarming* me) { delete me; },
         [](SelfHarming* e) { delete e; }, deleted},
        {"a local's destructor holds", [](SelfHarming*) { Hold(1); },
         [](SelfHarming* e) { e->RemoveProcess(true); },
         "        1.00 Error\\(Hold\\): the process of Harmer is being unwound \\(it was stopped, cancelled "
         "or destroyed\\), and a destructor run by the unwinding called Hold"},
        {"a local's destructor stands by", [](SelfHarming*) { StandBy(); },
         [](SelfHarming* e) { e->RemoveProcess(true); },
         "Error\\(StandBy\\): the process of Harmer is being"},
    };
    for (const UnwindMistakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Harmer enters its hold at 0 and Other discards it at 1, where the child process ends
        // with the error, so nothing after the run has to delete harmer.
        EXPECT_EXIT(
            {
                auto* harmer = new SelfHarming(c.atUnwind);
                Scripted other("Other", [&](Scripted&) { c.discard(harmer); });
                harmer->ScheduleProcess(0);
                other.ScheduleProcess(1);
                RunSimulation();
            },
            ::testing::ExitedWithCode(255), c.message);
    }
}

} // namespace
} // namespace orvek::testing
