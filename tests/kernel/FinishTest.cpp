// Finishing processes: left without unwinding where nothing on their stacks needs it, and
// unwound otherwise, with the same outcome either way. A process that ends the same way
// again is recognised, and one that reaches the same statement under a local it did not have
// before is unwound.

#include "KernelFixture.h"

#include <vector>

namespace orvek::testing {
namespace {

using FinishTest = KernelTest;

// Notes its own destruction.
struct Local {
    std::vector<std::string>& events;
    ~Local() { events.push_back("local destroyed"); }
};

// Kept out of line, so that the statement is reached through a frame of its own.
[[noreturn, gnu::noinline]] void EndFromHelper(bool destroy) {
    if (destroy) FinishAndDestroy();
    Finish();
}

enum class Way { InProcess, InHelper, UnderLocal, HelperUnderLocal, UnderRethrowingCatch };

// Ends its process the way it is told, noting what happens on the way.
class Ending : public OrvekProcessElement {
public:
    Ending(std::vector<std::string>& events, Way way, bool destroy)
        : OrvekProcessElement("Ending", Now()), events_(events), way_(way), destroy_(destroy) {}
    ~Ending() override { events_.push_back("element destroyed"); }

    void Process() override {
        events_.push_back("starts");
        switch (way_) {
        case Way::InProcess:
            if (destroy_) FinishAndDestroy();
            Finish();
        case Way::InHelper:
            EndFromHelper(destroy_);
        case Way::UnderLocal: {
            Local local{events_};
            if (destroy_) FinishAndDestroy();
            Finish();
        }
        case Way::HelperUnderLocal: {
            Local local{events_};
            EndFromHelper(destroy_);
        }
        case Way::UnderRethrowingCatch:
            try {
                EndFromHelper(destroy_);
            } catch (...) {
                events_.push_back("caught");
                throw;
            }
        }
    }

private:
    std::vector<std::string>& events_;
    Way way_;
    bool destroy_;
};

struct EndingCase {
    const char* name;
    Way way;
    std::vector<std::string> eachRun; // the events of one run of the process
};

TEST_F(FinishTest, LocalsAndHandlersOfAFinishingProcessRunWhicheverWayItIsLeft) {
    const EndingCase cases[] = {
        {"in Process", Way::InProcess, {"starts"}},
        {"in a helper", Way::InHelper, {"starts"}},
        {"under a local", Way::UnderLocal, {"starts", "local destroyed"}},
        {"in a helper under a local", Way::HelperUnderLocal, {"starts", "local destroyed"}},
        {"under a catch that rethrows", Way::UnderRethrowingCatch, {"starts", "caught"}},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Finish, twice on the same element (the second time along a way already known).
        std::vector<std::string> events;
        {
            Ending element(events, c.way, false);
            Scripted restarter("Restarter", [&](Scripted&) {
                Hold(1);
                EXPECT_EQ(element.Status, esData);
                EXPECT_FALSE(element.HasKeptStack());
                element.ScheduleProcess(Now());
            });
            element.ScheduleProcess(0);
            restarter.ScheduleProcess(0);
            RunSimulation();
            EXPECT_EQ(element.Status, esData);
        }
        std::vector<std::string> expected = c.eachRun;
        expected.insert(expected.end(), c.eachRun.begin(), c.eachRun.end());
        expected.push_back("element destroyed");
        EXPECT_EQ(events, expected);

        // FinishAndDestroy, by two elements one after the other.
        events.clear();
        (new Ending(events, c.way, true))->ScheduleProcess(0);
        (new Ending(events, c.way, true))->ScheduleProcess(1);
        RunSimulation();
        expected = c.eachRun;
        expected.push_back("element destroyed");
        expected.insert(expected.end(), expected.begin(), expected.end());
        EXPECT_EQ(events, expected);
    }
}

// The same helper called from two places of one routine: the frames have the same sizes,
// and only the return address into the routine tells a call under a local from one without.
[[gnu::noinline]] void EndOnePlaceOrTheOther(bool underLocal, std::vector<std::string>& events) {
    if (underLocal) {
        Local local{events};
        EndFromHelper(false);
    }
    EndFromHelper(false);
}

TEST_F(FinishTest, SameStatementReachedUnderALocalIsUnwoundAfterAJumpFromIt) {
    const std::vector<bool> orders[] = {{false, true, false, true}, {true, false, true, false}};
    for (const std::vector<bool>& order : orders) {
        std::vector<std::string> events;
        std::vector<std::string> expected;
        for (bool underLocal : order) {
            Scripted element("Element", [&](Scripted&) { EndOnePlaceOrTheOther(underLocal, events); });
            element.ScheduleProcess(0);
            RunSimulation();
            EXPECT_EQ(element.Status, esData);
            if (underLocal) expected.push_back("local destroyed");
        }
        EXPECT_EQ(events, expected);
    }
}

TEST_F(FinishTest, CatchThatSwallowsTheEndOfAFinishingProcessIsAFatalError) {
    const char* message = "Error: the process of Swallower went on after it was discarded";
    const std::function<void()> swallowers[] = {
        [] {
            try {
                Finish();
            } catch (...) {
            }
        },
        [] {
            try {
                EndFromHelper(false);
            } catch (...) {
            }
        },
    };
    for (const std::function<void()>& swallow : swallowers) {
        EXPECT_EXIT(
            {
                Scripted swallower("Swallower", [&](Scripted&) {
                    swallow();
                    Hold(1);
                });
                swallower.ScheduleProcess(0);
                RunSimulation();
            },
            ::testing::ExitedWithCode(255), message);
    }
}

} // namespace
} // namespace orvek::testing
