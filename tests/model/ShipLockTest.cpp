// The ship lock model: the first ships of the seeded run, and the lock keeper's rules in
// small scenarios with hand-placed ships.

#include "ModelFixture.h"

#include <fstream>
#include <sstream>

using namespace orvek;

namespace halvo::testing {
namespace {

TEST_F(ModelTest, FirstFiveShipsRunAsTheSeedsDetermine) {
    RunUntil(98);
    // Ship6 is taken in at 97.92, as the lock keeper comes back to the left.
    EXPECT_EQ(Values(WaitingLeft), (std::vector<std::string>{"0.00", "3.71", "21.99"}));
    EXPECT_EQ(Values(WaitingRight), (std::vector<std::string>{"0.00", "17.18", "16.84"}));
    EXPECT_EQ(Values(PassingTime), (std::vector<std::string>{"14.00", "14.00", "17.71", "33.18", "32.84"}));
    std::vector<std::string> departures;
    for (const auto& o : Model().ModelCollections[PassingTime]->Observations())
        departures.push_back(FormatFixed(o.X, 2));
    EXPECT_EQ(departures, (std::vector<std::string>{"14.00", "65.92", "79.92", "95.92", "97.92"}));
}

class TracedModelTest : public ModelTest {
protected:
    TracedModelTest() { traceFromStart = true; }
};

TEST_F(TracedModelTest, TraceOfTheFirstFiveShipsIsByteExact) {
    RunUntil(98);
    std::ifstream file(GOLDEN_DIR "/first-five-ships.trace");
    ASSERT_TRUE(file) << "golden trace missing";
    std::vector<std::string> golden;
    for (std::string line; std::getline(file, line);)
        golden.push_back(line);
    ASSERT_EQ(trace.size(), golden.size());
    for (std::size_t i = 0; i < golden.size(); ++i)
        ASSERT_EQ(trace[i], golden[i]) << "line " << i + 1;
}

// Scenarios: the generator is stopped and ships are placed by hand before the run.
class LockKeeperTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        Model().Generator->Cancel();
    }
    void TearDown() override {
        arrivals_.clear();
        ModelTest::TearDown();
    }

    TShip* Place(double length, int side) {
        auto* ship = new TShip(length, side);
        Model().ModelQueues[static_cast<std::size_t>(side)]->AddToTail(ship);
        return ship;
    }
    // A ship that arrives at `time` while the run goes on.
    void ArriveAt(double time, double length, int side) {
        arrivals_.push_back(std::make_unique<Arrival>(this, length, side));
        arrivals_.back()->Start(time);
    }

    // Ship lengths in the lock after its first fill (the lock keeper holds for the crossing).
    std::vector<double> LockAfterFirstFill() {
        RunUntil(2.0 * 3 + 5); // at most three ships sail in before the crossing ends at 2n + 10
        std::vector<double> lengths;
        OrvekQueue& lock = *Model().ModelQueues[Lock];
        for (OrvekElement* e = lock.FirstElement(); e; e = lock.Successor(e))
            lengths.push_back(static_cast<TShip*>(e)->Length);
        return lengths;
    }

private:
    struct Arrival : OrvekElement {
        Arrival(LockKeeperTest* test, double length, int side)
            : OrvekElement("Arrival", &Arrival::Process), test_(test), length_(length), side_(side) {}
        void Process() override { test_->Place(length_, side_); }
        LockKeeperTest* test_;
        double length_;
        int side_;
    };
    std::vector<std::unique_ptr<Arrival>> arrivals_;
};

struct FillCase {
    const char* name;
    std::vector<double> waiting;
    std::vector<double> taken;
};

TEST_F(LockKeeperTest, FillsTheLockWhileThereIsRoomPassingOverShipsThatDoNotFit) {
    const FillCase cases[] = {
        {"filled exactly: the third waits", {30, 30, 15}, {30, 30}},
        {"too long for the room left: passed over", {30, 25, 20}, {30, 25}},
        {"a shorter ship behind one that does not fit", {30, 25, 20, 5}, {30, 25, 5}},
        {"exactly the remaining room still enters", {25, 20, 15}, {25, 20, 15}},
    };
    for (const FillCase& c : cases) {
        TearDown();
        SetUp();
        for (double length : c.waiting)
            Place(length, 0);
        EXPECT_EQ(LockAfterFirstFill(), c.taken) << c.name;
    }
}

TEST_F(LockKeeperTest, ShipsWaitingOnlyOnTheFarSideWaitForAnEmptyCrossing) {
    Place(20, 1);
    Place(20, 1);
    RunUntil(100);
    EXPECT_EQ(Values(WaitingRight), (std::vector<std::string>{"10.00", "12.00"}));
    EXPECT_TRUE(Values(WaitingLeft).empty());
}

TEST_F(LockKeeperTest, ShipArrivingWhileTheLastWaitingOneSailsInWaitsForTheNextTurn) {
    Place(15, 0);
    ArriveAt(1.0, 15, 0); // while the first sails in
    EXPECT_EQ(LockAfterFirstFill(), std::vector<double>{15});
}

TEST_F(LockKeeperTest, ShipArrivingWhileAnEarlierOneSailsInIsStillConsidered) {
    Place(15, 0);
    Place(15, 0);
    ArriveAt(1.0, 10, 0); // while the first of two sails in
    EXPECT_EQ(LockAfterFirstFill(), (std::vector<double>{15, 15, 10}));
}

TEST_F(LockKeeperTest, StandingByKeeperActsInThePassAfterAShipArrivesAtTheSameClock) {
    ArriveAt(5.0, 20, 0);
    RunUntil(6);
    EXPECT_EQ(Values(WaitingLeft), std::vector<std::string>{"0.00"});
    ASSERT_EQ(Model().ModelCollections[WaitingLeft]->Observations().size(), 1u);
    EXPECT_EQ(Model().ModelCollections[WaitingLeft]->Observations()[0].X, 5.0);
}

} // namespace
} // namespace halvo::testing
