#pragma once
// The ship lock model: ships of random length arrive on both sides of a lock and wait; a
// lock keeper fills the lock from the side where it is, carries the ships across and lets
// them out on the other side, crossing empty when ships wait only on the far side.

#include "collections/OrvekCollection.h"
#include "library/OrvekElement.h"
#include "library/OrvekQueue.h"
#include "library/Random.h"

#include <array>
#include <cstdint>
#include <memory>

namespace halvo {

class TShip : public orvek::OrvekElement {
public:
    TShip(double length, std::int32_t side);
    std::int32_t Side; // 0 left, 1 right
    double Length;
};

class TGenerator : public orvek::OrvekElement {
public:
    TGenerator();
    void Process() override;

    orvek::TExponentialDistribution InterArrival{520623, 20.0};
    orvek::TUniformDistribution ShipLength{31659442, 15.0, 30.0};
};

class TLockKeeper : public orvek::OrvekElement {
public:
    TLockKeeper();
    void Process() override;

private:
    void FillLock();
    void EmptyLock();
};

enum QueueIndex { LeftArrivals = 0, RightArrivals = 1, Lock = 2 };
enum CollectionIndex { WaitingLeft = 0, WaitingRight = 1, PassingTime = 2 };

struct HalvoModel {
    std::array<std::unique_ptr<orvek::OrvekQueue>, 3> ModelQueues;
    std::array<std::unique_ptr<orvek::OrvekCollection>, 3> ModelCollections;
    std::unique_ptr<TGenerator> Generator;
    std::unique_ptr<TLockKeeper> LockKeeper;
    std::int32_t KeeperSide = 0;
    double LockLength = 60.0;
};

// The model built by HalvoStartUp; only valid between start-up and shut-down.
HalvoModel& Model();

// Builds the queues, starts the generator and the lock keeper at the current clock and
// creates the collections (the kernel and the element registries must be started).
void HalvoStartUp();
// Destroys the model, with every ship still waiting or in the lock.
void HalvoShutDown();

} // namespace halvo
