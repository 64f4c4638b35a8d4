// Resources: claims served at once or in order of arrival, units handed on at the clock,
// passive waiting, the statistics of use and waiting, claimants that go while they wait,
// the fatal errors of misuse, and a single server queue that waits as the theory says.

#include "LibraryFixture.h"

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/library/OrvekResource.h>
#include <orvek/library/Random.h>

#include <cmath>
#include <memory>
#include <vector>

namespace orvek::testing {
namespace {

using ResourceTest = LibraryTest;

class ClaimantsTest : public ResourceTest {
protected:
    std::vector<std::string> log;

    void Note(const std::string& what) { log.push_back(what + "@" + FormatFixed(Now(), 2)); }

    // Claims one unit at `arrive`, keeps it for `keep`, then gives it back.
    Actor* Claimant(OrvekResource& resource, const std::string& name, double arrive, double keep) {
        Actor* actor = Make<Actor>(
            [this, &resource, name, arrive, keep](Actor&) {
                Hold(arrive);
                resource.Acquire();
                Note(name + " got");
                Hold(keep);
                resource.Release();
            },
            name);
        actor->Start(0);
        return actor;
    }
};

// Two units, four claims: two served at once, two waiting passively in order of arrival,
// each handed the unit given back at the clock of its release.
TEST_F(ClaimantsTest, ClaimsAreServedAtOnceWhileUnitsAreFreeThenInOrderOfArrival) {
    OrvekResource servers("Servers", 2);
    Claimant(servers, "A", 0, 4);
    Claimant(servers, "B", 1, 4);
    Actor* c = Claimant(servers, "C", 2, 2);
    Actor* d = Claimant(servers, "D", 3, 1);
    Make<Actor>([&](Actor&) {
        Hold(3.5);
        // Waiting passively: no notice, nothing activated on their account.
        EXPECT_EQ(c->Status, esPassive);
        EXPECT_EQ(d->Status, esPassive);
        EXPECT_FALSE(c->Scheduled());
        EXPECT_EQ(servers.InUse(), 2);
        EXPECT_EQ(servers.Available(), 0);
        EXPECT_EQ(servers.Claimants().Length(), 2);
        EXPECT_EQ(servers.Claimants().FirstElement(), c);
    })->Start(0);
    SetStopTime(10);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"A got@0.00", "B got@1.00", "C got@4.00", "D got@5.00"}));
    EXPECT_EQ(servers.InUse(), 0);
    EXPECT_EQ(servers.Acquisitions(), 4);
    const OrvekQueue& waits = servers.Claimants();
    EXPECT_EQ(waits.Name(), "Servers");
    EXPECT_EQ(waits.TotalPassed(), 4);
    EXPECT_EQ(waits.DirectCount(), 2);
    EXPECT_DOUBLE_EQ(waits.AvgWaitingTime(), 1.0); // (0 + 0 + 2 + 2) / 4
    EXPECT_DOUBLE_EQ(waits.MaxWaitingTime(), 2.0);
    // In use: 1 from 0 to 1, 2 from 1 to 6, then none until the stop time 10.
    EXPECT_DOUBLE_EQ(servers.AvgInUse(), 1.1);
    EXPECT_DOUBLE_EQ(servers.Utilisation(), 0.55);
}

// The releaser goes on first; the claimant handed the unit runs next at the same clock.
TEST_F(ClaimantsTest, ReleaseHandsTheUnitOnAtTheClockAfterTheReleaserGoesOn) {
    OrvekResource lock("Lock", 1);
    TraceOn();
    Make<Actor>(
        [&](Actor&) {
            lock.Acquire();
            Hold(3);
            lock.Release();
            Note("releaser goes on");
            Hold(1);
        },
        "Holder");
    Make<Actor>(
        [&](Actor&) {
            Hold(1);
            lock.Acquire();
            Note("waiter got");
            lock.Release();
        },
        "Waiter");
    for (const auto& element : elements)
        element->Start(0);
    lines.clear();
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"releaser goes on@3.00", "waiter got@3.00"}));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "        0.00 Holder to tail of Lock",
                         "        0.00 Holder out of Lock",
                         "        0.00 Holder holds until       3.00",
                         "        0.00 Waiter holds until       1.00",
                         "        1.00 Waiter to tail of Lock",
                         "        1.00 Waiter goes passive",
                         "        3.00 Waiter out of Lock",
                         "        3.00 Waiter resumes at        3.00",
                         "        3.00 Holder holds until       4.00",
                     }));
    // Run out of events: the clock stays at the last one, and so does the statistics' end.
    EXPECT_DOUBLE_EQ(Now(), 4);
    EXPECT_DOUBLE_EQ(lock.AvgInUse(), 0.75);
}

// A model that wakes a waiting claimant itself does not take a unit from the one before it.
TEST_F(ClaimantsTest, AClaimantWokenByTheModelWaitsOn) {
    OrvekResource lock("Lock", 1);
    Claimant(lock, "A", 0, 5);
    Actor* b = Claimant(lock, "B", 1, 1);
    Make<Actor>([&](Actor&) {
        Hold(2);
        b->Resume(Now());
        Hold(1);
        EXPECT_EQ(b->Status, esPassive);
        EXPECT_TRUE(b->IsInQueue(lock.Claimants()));
    })->Start(0);
    RunSimulation();
    EXPECT_EQ(log, (std::vector<std::string>{"A got@0.00", "B got@5.00"}));
}

// A claimant stopped or destroyed while it waits leaves the queue and gets nothing; one
// stopped after it was handed a unit, before it ran, hands the unit on.
TEST_F(ClaimantsTest, ClaimantsThatGoWhileTheyWaitLeaveTheQueueOrHandTheUnitOn) {
    struct Case {
        const char* name;
        double at; // when the control acts on B
        std::function<void(Actor*)> act;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"stopped while waiting", 2, [](Actor* b) { b->Stop(); },
         std::vector<std::string>{"A got@0.00", "C got@4.00"}},
        {"destroyed while waiting", 2,
         [this](Actor* b) {
             Release(b); // StopAndLeave deletes it
             b->StopAndLeave();
         },
         std::vector<std::string>{"A got@0.00", "C got@4.00"}},
        {"stopped when handed the unit", 4,
         [](Actor* b) {
             Hold(0); // after A, which gives its unit back at 4 and resumes B there
             EXPECT_EQ(b->Status, esScheduledOnTime);
             b->Stop();
         },
         std::vector<std::string>{"A got@0.00", "C got@4.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Kernel fresh; // each case's run from clock 0
        {
            OrvekResource lock("Lock", 1);
            Claimant(lock, "A", 0, 4);
            Actor* b = Claimant(lock, "B", 1, 1);
            Claimant(lock, "C", 1.5, 1);
            Make<Actor>([&](Actor&) {
                Hold(c.at);
                c.act(b);
            })->Start(0);
            RunSimulation();
            EXPECT_EQ(log, c.log);
            EXPECT_EQ(lock.InUse(), 0);
            EXPECT_EQ(lock.Claimants().Length(), 0);
            elements.clear();
        }
    }
}

// A resource that goes while a claimant waits leaves the claimant passive, and the
// claimant's process can still be unwound afterwards.
TEST_F(ClaimantsTest, AResourceThatGoesFirstLeavesItsClaimantsAlone) {
    auto lock = std::make_unique<OrvekResource>("Lock", 1);
    Claimant(*lock, "A", 0, 5);
    Actor* b = Claimant(*lock, "B", 1, 1);
    SetStopTime(2);
    RunSimulation();
    EXPECT_EQ(b->Status, esPassive);
    lock.reset();
    elements.clear(); // unwinds both processes
    EXPECT_EQ(log, (std::vector<std::string>{"A got@0.00"}));
}

using ResourceDeathTest = ResourceTest;

TEST_F(ResourceDeathTest, MisuseIsFatalWithItsMessage) {
    EXPECT_EXIT(OrvekResource("Dock", 0), ::testing::ExitedWithCode(255),
                Exactly("Error(Resource): Dock needs a capacity of at least 1, not 0"));
    OrvekResource dock("Dock", 1);
    EXPECT_EXIT(dock.Release(), ::testing::ExitedWithCode(255),
                Exactly("        0.00 Error(Release): no unit of Dock is in use"));
    EXPECT_EXIT(dock.Acquire(), ::testing::ExitedWithCode(255),
                Exactly("Error(Acquire): no current Element"));
    // Only elements can stand in the claimants' queue.
    class Bare : public OrvekProcessElement {
    public:
        explicit Bare(OrvekResource& resource) : OrvekProcessElement("Bare", Now()), resource_(resource) {}
        void Process() override { resource_.Acquire(); }

    private:
        OrvekResource& resource_;
    };
    EXPECT_EXIT(
        {
            Bare bare(dock);
            bare.ScheduleProcess(2);
            RunSimulation();
        },
        ::testing::ExitedWithCode(255),
        Exactly("        2.00 Error(Acquire): Bare is no OrvekElement and cannot wait in Dock"));
}

struct ReleaseMisuseCase {
    const char* name;
    std::function<void(OrvekResource&dock)> first, second; // two processes, started at 0 and 1
    const char* message;
};

// A unit belongs to the element that took it: giving back one it does not hold is named at
// once, not at an innocent holder's release later (or never, with a utilisation that is wrong).
TEST_F(ResourceDeathTest, ReleaseByAnElementThatHoldsNoUnitIsFatalNamingIt) {
    auto holdsOne = [](OrvekResource& dock) {
        dock.Acquire();
        Hold(10);
        dock.Release();
    };
    const ReleaseMisuseCase cases[] = {
        {"a release by an element that never took a unit", holdsOne,
         [](OrvekResource& dock) { dock.Release(); },
         "        1.00 Error\\(Release\\): Second holds no unit of Dock"},
        {"a double release", holdsOne,
         [](OrvekResource& dock) {
             dock.Acquire();
             dock.Release();
             Hold(1);
             dock.Release();
         },
         "        2.00 Error\\(Release\\): Second holds no unit of Dock"},
    };
    for (const ReleaseMisuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                OrvekResource dock("Dock", 2);
                Make<Actor>([&](Actor&) { c.first(dock); }, "First")->Start(0);
                Make<Actor>([&](Actor&) { c.second(dock); }, "Second")->Start(1);
                RunSimulation();
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), c.message);
    }
    // Outside a process no element can hold a unit.
    EXPECT_EXIT(
        {
            OrvekResource dock("Dock", 1);
            Make<Actor>([&](Actor&) { dock.Acquire(); }, "Taker")->Start(0);
            RunSimulation();
            dock.Release();
        },
        ::testing::ExitedWithCode(255), Exactly("Error(Release): no current Element"));
}

// The end-to-end check: customers arrive at rate 0.9 (stream 1), are served at rate 1
// (stream 2) by one unit, and wait 0.9 / (1 - 0.9) = 9.0 on average; the server is busy
// 90% of the time. Batch means of the resource's own statistics give the intervals.
TEST_F(ResourceTest, SingleServerQueueWaitsAsTheTheorySays) {
    constexpr int batches = 20, perBatch = 25'000;
    constexpr double t99 = 2.861; // Student's t, 19 degrees of freedom, two-sided 99%
    OrvekResource server("Server", 1);
    TExponentialDistribution interarrival(NumberedStreamSeed(1), 1 / 0.9);
    TExponentialDistribution service(NumberedStreamSeed(2), 1.0);
    std::vector<double> waits, utilisations;

    class Customer : public OrvekElement {
    public:
        Customer(OrvekResource& server, TExponentialDistribution& service, std::function<void()> served)
            : OrvekElement("Customer", &Customer::Process), server_(server), service_(service),
              served_(std::move(served)) {}
        void Process() override {
            server_.Acquire();
            served_();
            Hold(service_.Sample());
            server_.Release();
            FinishAndDestroy();
        }

    private:
        OrvekResource& server_;
        TExponentialDistribution& service_;
        std::function<void()> served_;
    };
    auto served = [&] {
        if (server.Acquisitions() < perBatch) return;
        waits.push_back(server.Claimants().AvgWaitingTime());
        utilisations.push_back(server.Utilisation());
        server.ResetStatistics();
        if (static_cast<int>(waits.size()) == batches) SetStopTime(Now());
    };
    Make<Actor>([&](Actor&) {
        for (;;) {
            Hold(interarrival.Sample());
            (new Customer(server, service, served))->Start(Now());
        }
    })->Start(0);
    RunSimulation();
    ASSERT_EQ(waits.size(), static_cast<std::size_t>(batches));

    auto interval = [&](const std::vector<double>& means) {
        double mean = 0, squares = 0;
        for (double m : means)
            mean += m / batches;
        for (double m : means)
            squares += (m - mean) * (m - mean);
        return std::pair{mean, t99 * std::sqrt(squares / (batches - 1) / batches)};
    };
    const auto [wait, waitWidth] = interval(waits);
    EXPECT_NEAR(wait, 9.0, waitWidth) << wait << " +- " << waitWidth;
    EXPECT_LT(waitWidth, 2.0); // 4.7, what related seeds give, lies well outside
    const auto [busy, busyWidth] = interval(utilisations);
    EXPECT_NEAR(busy, 0.9, busyWidth) << busy << " +- " << busyWidth;

    // The customers still there go before the server they claim.
    std::vector<OrvekElement*> left;
    for (const TNode* node = AllElements().Head().Next(); node != &AllElements().Head(); node = node->Next())
        if (dynamic_cast<Customer*>(node->Element())) left.push_back(node->Element());
    for (OrvekElement* customer : left)
        delete customer;
}

} // namespace
} // namespace orvek::testing
