#include "model/HalvoUnit.h"

#include <orvek/kernel/Statements.h>
#include <orvek/library/ElementRegistries.h>

#include <cmath>
#include <stdexcept>
#include <string>

using namespace orvek;

namespace halvo {
namespace {

std::unique_ptr<HalvoModel> model;

OrvekQueue& Queue(int index) {
    return *model->ModelQueues[static_cast<std::size_t>(index)];
}
OrvekCollection& Collection(int index) {
    return *model->ModelCollections[static_cast<std::size_t>(index)];
}

} // namespace

HalvoModel& Model() {
    return *model;
}

TShip::TShip(double length, std::int32_t side)
    : OrvekElement("Ship", &TShip::Process), Side(side), Length(length) {}

std::int32_t ReplicationSeed(std::int32_t seed, std::int32_t replication) {
    if (replication < 0 || replication > MaxReplication)
        throw std::invalid_argument("the ship lock has replications 0 to " + std::to_string(MaxReplication) +
                                    ", not " + std::to_string(replication));
    return JumpedSeed(seed, static_cast<std::uint64_t>(replication) * ReplicationJump);
}

TGenerator::TGenerator(std::int32_t replication)
    : OrvekElement("Generator", &TGenerator::Process), InterArrival{ReplicationSeed(520623, replication),
                                                                    20.0},
      ShipLength{ReplicationSeed(31659442, replication), 15.0, 30.0},
      sideSeed_(ReplicationSeed(20746501, replication)) {}

void TGenerator::Process() {
    for (;;) {
        const double length = ShipLength.Sample();
        const std::int32_t side = NextRandom(sideSeed_) < 0.5 ? 0 : 1;
        auto* ship = new TShip(length, side); // owned by the model until the lock keeper destroys it
        Queue(side).AddToTail(ship);
        Hold(InterArrival.Sample());
    }
}

TLockKeeper::TLockKeeper() : OrvekElement("LockKeeper", &TLockKeeper::Process) {}

void TLockKeeper::Process() {
    for (;;) {
        while (Queue(LeftArrivals).Length() == 0 && Queue(RightArrivals).Length() == 0) {
            model->Activity = LockActivity{LockPhase::Idle, Now(), Now(), nullptr};
            StandBy();
        }
        if (Queue(model->KeeperSide).Length() == 0) {
            Busy(LockPhase::CrossingEmpty, CrossingTime);
            model->KeeperSide = 1 - model->KeeperSide;
        }
        FillLock();
        Busy(LockPhase::Crossing, CrossingTime);
        model->KeeperSide = 1 - model->KeeperSide;
        EmptyLock();
    }
}

void TLockKeeper::FillLock() {
    const std::int32_t side = model->KeeperSide;
    OrvekQueue& arrivals = Queue(side);
    double room = model->LockLength;
    auto* ship = static_cast<TShip*>(arrivals.FirstElement());
    while (ship != nullptr && room > 0) {
        // The successor is taken before the ship leaves, so a ship that arrives while the
        // last one sails in waits for the next turn.
        auto* next = static_cast<TShip*>(arrivals.Successor(ship));
        if (ship->Length <= room) {
            room -= ship->Length;
            Collection(side).Collect(Now(), Now() - ship->QueueTime(arrivals));
            arrivals.Remove(ship);
            Busy(LockPhase::SailingIn, SailingTime, ship);
            Queue(Lock).AddToTail(ship);
        }
        ship = next;
    }
}

void TLockKeeper::EmptyLock() {
    OrvekQueue& lock = Queue(Lock);
    while (lock.Length() > 0) {
        auto* ship = static_cast<TShip*>(lock.FirstElement());
        lock.Remove(ship);
        Busy(LockPhase::SailingOut, SailingTime, ship);
        Collection(PassingTime).Collect(Now(), Now() - ship->CreationTime);
        model->Activity.Ship = nullptr; // no view may find it gone
        delete ship;
    }
}

void TLockKeeper::Busy(LockPhase phase, double duration, const TShip* ship) {
    model->Activity = LockActivity{phase, Now(), Now() + duration, ship};
    Hold(duration);
}

void HalvoStartUp() {
    HalvoStartReplication(0);
}

void HalvoStartReplication(std::int32_t replication) {
    ReplicationSeed(1, replication); // refused before anything is built
    model = std::make_unique<HalvoModel>();
    model->ModelQueues[Lock] = std::make_unique<OrvekQueue>("Lock");
    model->ModelQueues[LeftArrivals] = std::make_unique<OrvekQueue>("LeftArrivals");
    model->ModelQueues[RightArrivals] = std::make_unique<OrvekQueue>("RightArrivals");
    model->Generator = std::make_unique<TGenerator>(replication);
    model->Generator->Start(Now());
    model->KeeperSide = 0;
    model->LockLength = 60.0;
    model->LockKeeper = std::make_unique<TLockKeeper>();
    model->LockKeeper->Start(Now());
    model->ModelCollections[WaitingLeft] =
        std::make_unique<OrvekCollection>("Waitingtime ships arriving left");
    model->ModelCollections[WaitingRight] =
        std::make_unique<OrvekCollection>("Waitingtime ships arriving right");
    model->ModelCollections[PassingTime] = std::make_unique<OrvekCollection>("Passing time");
}

void HalvoResetStatistics() {
    for (auto& queue : model->ModelQueues)
        queue->ResetStatistics();
    for (auto& collection : model->ModelCollections)
        collection->ClearValues();
}

void HalvoShutDown() {
    if (!model) return;
    // Ships sailing in or out are in no model queue, but every element is in AllElements.
    OrvekQueue& all = AllElements();
    for (OrvekElement* element = all.FirstElement(); element != nullptr;) {
        OrvekElement* next = all.Successor(element);
        if (dynamic_cast<TShip*>(element)) delete element;
        element = next;
    }
    model->Activity.Ship = nullptr;
    model->Generator.reset();
    model->LockKeeper.reset();
    model.reset();
}

} // namespace halvo
