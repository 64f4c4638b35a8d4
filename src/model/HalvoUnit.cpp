/*
 * The model runs as two endless processes that meet only in its queues. One makes ships and
 * appends them to the arrival queue of their side; the other takes them out, carries them across
 * and destroys them. KeeperSide says which side the lock is open to and changes only when a
 * crossing has ended, so filling reads the side before the crossing and emptying happens after it.
 * Each timed step goes through Busy, which publishes what is going on before it holds. Random
 * draws come from one stream per purpose, shifted by replication, so that replications differ
 * while each stays repeatable.
 */
#include "model/HalvoUnit.h"

#include <orvek/kernel/Statements.h>
#include <orvek/library/ElementRegistries.h>

#include <cmath>
#include <stdexcept>
#include <string>

using namespace orvek;

namespace halvo {

// The index is a QueueIndex from 0 to 2 and is not checked. A side (0 left, 1 right) can be passed
// as it is, because the arrival queues have the same numbers; the same holds for the waiting time
// collections.
OrvekQueue& HalvoModel::Queue(int index) {
    return *ModelQueues[static_cast<std::size_t>(index)];
}
OrvekCollection& HalvoModel::Collection(int index) {
    return *ModelCollections[static_cast<std::size_t>(index)];
}

TShip::TShip(double length, std::int32_t side)
    : OrvekElement("Ship", &TShip::Process), Side(side), Length(length) {}

std::int32_t ReplicationSeed(std::int32_t seed, std::int32_t replication) {
    if (replication < 0 || replication > MaxReplication)
        throw std::invalid_argument("the ship lock has replications 0 to " + std::to_string(MaxReplication) +
                                    ", not " + std::to_string(replication));
    // Widened to 64 bits before the multiplication, so the product is not formed in 32 bits.
    return JumpedSeed(seed, static_cast<std::uint64_t>(replication) * ReplicationJump);
}

namespace {

// The range is checked before the cast, which would turn a negative replication into a huge
// unsigned one.
std::uint32_t CounterReplication(std::int32_t replication) {
    if (replication < 0 || replication > MaxCounterReplication)
        throw std::invalid_argument("the ship lock has replications 0 to " + std::to_string(MaxCounterReplication) +
                                    " with counter-based streams, not " + std::to_string(replication));
    return static_cast<std::uint32_t>(replication);
}

// With counter-based streams the replication selects the stream and the numbers 1, 2 and 3 keep
// arrivals, lengths and sides apart; with seeded ones each purpose has a seed of its own. Two
// purposes sharing a number would draw the same values.
TExponentialDistribution InterArrivalTimes(std::int32_t replication, StreamFamily streams) {
    if (streams == StreamFamily::Counter) return {CounterStream(CounterSeed, 1, CounterReplication(replication)), 20.0};
    return {ReplicationSeed(520623, replication), 20.0};
}

TUniformDistribution ShipLengths(std::int32_t replication, StreamFamily streams) {
    if (streams == StreamFamily::Counter)
        return {CounterStream(CounterSeed, 2, CounterReplication(replication)), 15.0, 30.0};
    return {ReplicationSeed(31659442, replication), 15.0, 30.0};
}

} // namespace

// Just one source for the sides is set up: the optional stream stays empty for the seeded family,
// and Process goes by that.
TGenerator::TGenerator(HalvoModel& model, std::int32_t replication, StreamFamily streams)
    : OrvekElement("Generator", &TGenerator::Process), InterArrival(InterArrivalTimes(replication, streams)),
      ShipLength(ShipLengths(replication, streams)), model_(model),
      sideSeed_(streams == StreamFamily::Seeded ? ReplicationSeed(20746501, replication) : 0) {
    if (streams == StreamFamily::Counter) sideStream_.emplace(CounterSeed, 3, CounterReplication(replication));
}

// The first ship comes at the start itself, since the hold for the next arrival follows the ship.
void TGenerator::Process() {
    for (;;) {
        const double length = ShipLength.Sample();
        const double u = sideStream_ ? sideStream_->Next() : NextRandom(sideSeed_);
        const std::int32_t side = u < 0.5 ? 0 : 1;
        auto* ship = new TShip(length, side); // owned by the model until the lock keeper destroys it
        model_.Queue(side).AddToTail(ship);
        Hold(InterArrival.Sample());
    }
}

TLockKeeper::TLockKeeper(HalvoModel& model) : OrvekElement("LockKeeper", &TLockKeeper::Process), model_(model) {}

void TLockKeeper::Process() {
    for (;;) {
        while (model_.Queue(LeftArrivals).Length() == 0 && model_.Queue(RightArrivals).Length() == 0) {
            model_.Activity = LockActivity{LockPhase::Idle, Now(), Now(), nullptr};
            StandBy();
        }
        // The wait above ended because some queue has a ship, so if this side is empty the other
        // is not. After the empty crossing FillLock therefore finds at least one ship.
        if (model_.Queue(model_.KeeperSide).Length() == 0) {
            Busy(LockPhase::CrossingEmpty, CrossingTime);
            model_.KeeperSide = 1 - model_.KeeperSide;
        }
        FillLock();
        Busy(LockPhase::Crossing, CrossingTime);
        model_.KeeperSide = 1 - model_.KeeperSide;
        EmptyLock();
    }
}

// Takes ships in order of arrival but passes over one that does not fit, so a shorter one behind
// it may go first. With room 60 and ships of 22, 18, 28 and 17, the first two leave 20, the 28
// stays waiting, and the 17 sails in and leaves 3.
void TLockKeeper::FillLock() {
    const std::int32_t side = model_.KeeperSide;
    OrvekQueue& arrivals = model_.Queue(side);
    double room = model_.LockLength;
    auto* ship = static_cast<TShip*>(arrivals.FirstElement());
    while (ship != nullptr && room > 0) {
        // The successor is taken before the ship leaves, so a ship that arrives while the
        // last one sails in waits for the next turn.
        auto* next = static_cast<TShip*>(arrivals.Successor(ship));
        if (ship->Length <= room) {
            room -= ship->Length;
            // Recorded while the ship is still in its queue and before it sails, so the sailing
            // time is no part of the waiting time.
            model_.Collection(side).Collect(Now(), Now() - ship->QueueTime(arrivals));
            arrivals.Remove(ship);
            Busy(LockPhase::SailingIn, SailingTime, ship);
            model_.Queue(Lock).AddToTail(ship);
        }
        ship = next;
    }
}

// The passing time runs from creation until the ship is out. A lone ship taken at once at clock
// 100 is in at 102, across at 112 and out at 114, which gives 14.
void TLockKeeper::EmptyLock() {
    OrvekQueue& lock = model_.Queue(Lock);
    while (lock.Length() > 0) {
        auto* ship = static_cast<TShip*>(lock.FirstElement());
        lock.Remove(ship);
        Busy(LockPhase::SailingOut, SailingTime, ship);
        model_.Collection(PassingTime).Collect(Now(), Now() - ship->CreationTime);
        model_.Activity.Ship = nullptr; // no view may find it gone
        delete ship;
    }
}

// The activity is written before the hold, so a frame drawn meanwhile finds the right start and
// end. Leaving out `ship` also clears the pointer of the phase before.
void TLockKeeper::Busy(LockPhase phase, double duration, const TShip* ship) {
    model_.Activity = LockActivity{phase, Now(), Now() + duration, ship};
    Hold(duration);
}

// The seed 1 has no meaning here: ReplicationSeed is called for its range check and the result is
// dropped.
HalvoModel::HalvoModel(std::int32_t replication, StreamFamily streams) {
    // A replication without streams is refused before anything is built.
    if (streams == StreamFamily::Seeded)
        ReplicationSeed(1, replication);
    else
        CounterReplication(replication);
    ModelQueues[Lock] = std::make_unique<OrvekQueue>("Lock");
    ModelQueues[LeftArrivals] = std::make_unique<OrvekQueue>("LeftArrivals");
    ModelQueues[RightArrivals] = std::make_unique<OrvekQueue>("RightArrivals");
    Generator = std::make_unique<TGenerator>(*this, replication, streams);
    Generator->Start(Now());
    LockKeeper = std::make_unique<TLockKeeper>(*this);
    LockKeeper->Start(Now());
    ModelCollections[WaitingLeft] = std::make_unique<OrvekCollection>("Waitingtime ships arriving left");
    ModelCollections[WaitingRight] = std::make_unique<OrvekCollection>("Waitingtime ships arriving right");
    ModelCollections[PassingTime] = std::make_unique<OrvekCollection>("Passing time");
}

void HalvoModel::ResetStatistics() {
    for (auto& queue : ModelQueues)
        queue->ResetStatistics();
    for (auto& collection : ModelCollections)
        collection->ClearValues();
}

HalvoModel::~HalvoModel() {
    // Ships sailing in or out are in no model queue, but every element is in AllElements.
    OrvekQueue& all = AllElements();
    for (OrvekElement* element = all.FirstElement(); element != nullptr;) {
        // Taken before the delete, after which the element can no longer be asked for its
        // successor. The generator and the lock keeper are passed over because their unique_ptrs
        // own them.
        OrvekElement* next = all.Successor(element);
        if (dynamic_cast<TShip*>(element)) delete element;
        element = next;
    }
    Activity.Ship = nullptr;
    Generator.reset();
    LockKeeper.reset();
}

// Both functions and Built share one holder, which stays empty until StartUp runs; Model() may be
// called only between StartUp and ShutDown.
HalvoParts MakeHalvoParts(std::int32_t replication) {
    auto built = std::make_shared<std::unique_ptr<HalvoModel>>();
    return {[built, replication] { *built = std::make_unique<HalvoModel>(replication); },
            [built] { built->reset(); }, built};
}

} // namespace halvo
