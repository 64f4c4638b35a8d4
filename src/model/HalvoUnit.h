#pragma once
// The ship lock model: ships of random length arrive on both sides of a lock and wait; a
// lock keeper fills the lock from the side where it is, carries the ships across and lets
// them out on the other side, crossing empty when ships wait only on the far side.

#include <orvek/collections/OrvekCollection.h>
#include <orvek/library/OrvekElement.h>
#include <orvek/library/OrvekQueue.h>
#include <orvek/library/Random.h>
#include "model/HalvoReplications.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace halvo {

class TShip : public orvek::OrvekElement {
public:
    TShip(double length, std::int32_t side);
    std::int32_t Side; // 0 left, 1 right
    double Length;
};

class HalvoModel;

class TGenerator : public orvek::OrvekElement {
public:
    TGenerator(HalvoModel& model, std::int32_t replication, StreamFamily streams = StreamFamily::Seeded);
    void Process() override;

    orvek::TExponentialDistribution InterArrival;
    orvek::TUniformDistribution ShipLength;

private:
    HalvoModel& model_;
    std::int32_t sideSeed_;                          // which side a ship arrives at
    std::optional<orvek::CounterStream> sideStream_; // instead, with counter-based streams
};

// What the lock keeper is busy with at the moment.
enum class LockPhase {
    Idle,          // standing by, the lock open to KeeperSide
    CrossingEmpty, // towards KeeperSide's other side, with no ship
    SailingIn,     // Ship sails from KeeperSide's arrivals into the lock
    Crossing,      // towards KeeperSide's other side, with the ships of the queue "Lock"
    SailingOut,    // Ship sails out of the lock on KeeperSide
};

// The lock keeper's current phase, kept for whoever shows the lock (the animation): the
// model never reads it, so the run goes the same with or without a view of it. A ship
// sailing in or out is in no model queue meanwhile; this is where it can be found.
struct LockActivity {
    LockPhase Phase = LockPhase::Idle;
    double Start = 0.0; // clock at which the phase began
    double End = 0.0;   // and ends (Start while idle: the lock keeper waits on state)
    const TShip* Ship = nullptr;
};

class TLockKeeper : public orvek::OrvekElement {
public:
    static constexpr double CrossingTime = 10.0;
    static constexpr double SailingTime = 2.0; // of a ship into or out of the lock

    explicit TLockKeeper(HalvoModel& model);
    void Process() override;

private:
    HalvoModel& model_;
    void FillLock();
    void EmptyLock();
    // Holds for `duration`, telling meanwhile what the hold stands for.
    void Busy(LockPhase phase, double duration, const TShip* ship = nullptr);
};

enum QueueIndex { LeftArrivals = 0, RightArrivals = 1, Lock = 2 };
enum CollectionIndex { WaitingLeft = 0, WaitingRight = 1, PassingTime = 2 };

// The ship lock model: its queues, its collections, the generator and the lock keeper, started
// at the current clock (the kernel and the element registries must be started) with the
// random streams of `replication` of the family `streams` (0 to MaxReplication of the
// seeded ones, 0 to MaxCounterReplication of the counter-based ones; another is refused with
// std::invalid_argument before anything is built). It goes with every ship still waiting or
// in the lock.
class HalvoModel {
public:
    explicit HalvoModel(std::int32_t replication = 0, StreamFamily streams = StreamFamily::Seeded);
    ~HalvoModel();
    HalvoModel(const HalvoModel&) = delete;
    HalvoModel& operator=(const HalvoModel&) = delete;

    // The end of a warm-up: every queue's statistics start afresh at the clock, and every
    // collection's observations are cleared; the ships stay where they are.
    void ResetStatistics();
    orvek::OrvekQueue& Queue(int index);
    orvek::OrvekCollection& Collection(int index);

    std::array<std::unique_ptr<orvek::OrvekQueue>, 3> ModelQueues;
    std::array<std::unique_ptr<orvek::OrvekCollection>, 3> ModelCollections;
    std::unique_ptr<TGenerator> Generator;
    std::unique_ptr<TLockKeeper> LockKeeper;
    std::int32_t KeeperSide = 0;
    double LockLength = 60.0;
    LockActivity Activity;
};

// The start-up and shut-down of a program root that takes a pair of functions
// (HeadlessProgram, the desktop program): StartUp builds the model of `replication`,
// ShutDown destroys it; Model() is it in between.
struct HalvoParts {
    std::function<void()> StartUp;
    std::function<void()> ShutDown;
    std::shared_ptr<std::unique_ptr<HalvoModel>> Built;
    HalvoModel& Model() const { return **Built; }
};
HalvoParts MakeHalvoParts(std::int32_t replication = 0);

} // namespace halvo
