#pragma once
// A number of identical units (servers, berths, machines) that processes claim one at a
// time: a process that finds no unit free waits passively (Passivate) in the resource's
// queue of claimants, first come first served, and the unit given back by Release goes to
// the first claimant at once, which is resumed at the clock. Nothing is activated while it
// waits, so a thousand idle claimants cost nothing per event, where a StandBy loop is
// activated after every event.
//
// The claimants' queue is a model queue named after the resource: it appears in the queue
// view and the run summary, and its statistics are the waiting statistics of the claims
// (every claim passes through it, those served at once as direct departures, so its
// average waiting time is the mean wait of all claims). The resource adds the time-weighted
// use of its units.
//
//     OrvekResource servers("Servers", 2);
//     ...in a process:
//         servers.Acquire();
//         Hold(serviceTime);
//         servers.Release();
//
// A unit belongs to the element that took it (or was handed it) until that element releases
// it. A claimant that is stopped or destroyed while it waits leaves the queue; one stopped
// after it was handed a unit but before it ran gives that unit back. A claimant that is cancelled
// while it waits keeps its place (a later Start goes on waiting), and a unit handed to it
// waits with it. The resource must outlive the elements that hold or claim its units.

#include <orvek/library/OrvekQueue.h>

#include <cstdint>
#include <typeinfo>
#include <string>
#include <vector>

namespace orvek {

class OrvekElement;
class OrvekProcessElement;

class OrvekResource {
public:
    // `capacity` units, all free; below 1 is a fatal model error.
    OrvekResource(const std::string& name, std::int32_t capacity);
    ~OrvekResource();
    OrvekResource(const OrvekResource&) = delete;
    OrvekResource& operator=(const OrvekResource&) = delete;

    // Takes one unit for the current element, waiting passively until one is handed to it.
    // Outside a process, or from a process element that is no OrvekElement, a fatal error.
    void Acquire();
    // Gives back one unit that the current element holds: to the first claimant, or to the
    // free units. With no unit in use, outside a process, or from an element that holds no
    // unit (it never took one, or gave it back already), a fatal error naming the culprit.
    void Release();

    const std::string& Name() const { return claimants_.Name(); }
    std::int32_t Capacity() const { return capacity_; }
    std::int32_t InUse() const { return inUse_; }
    std::int32_t Available() const { return capacity_ - inUse_; }
    // The waiting claimants, with the waiting statistics of all claims.
    const OrvekQueue& Claimants() const { return claimants_; }
    // Claims served (a unit taken) since the statistics were last reset.
    std::int64_t Acquisitions() const { return acquisitions_; }

    // Units in use, averaged over time since the statistics were reset, up to the clock;
    // the units in use now when no time has passed.
    double AvgInUse() const;
    // AvgInUse as a share of the capacity, 0 to 1.
    double Utilisation() const { return AvgInUse() / capacity_; }
    // Starts the statistics afresh at the clock, the claimants' queue's with them.
    void ResetStatistics();

private:
    // One process's claim, on its stack from the moment it has to wait until Acquire returns.
    struct Claim {
        Claim() = default; // the ring's sentinel
        Claim(OrvekResource* resource, OrvekElement* element);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        void Unlink();

        OrvekResource* resource = nullptr; // nullptr once the resource has gone
        OrvekElement* element = nullptr;
        Claim* next = this;
        Claim* prev = this;
        bool granted = false;  // a unit has been handed to it
        bool returned = false; // Acquire has returned with the unit
    };

    void PassOnUnit(); // a unit given back goes to the first claimant, or is free
    void Grant(Claim& claim);
    void AddHolder(const OrvekProcessElement* element);
    OrvekElement* Claimant(OrvekProcessElement* current);
    bool RemoveHolder(const OrvekProcessElement* element); // false when it holds no unit
    void ChangeInUse(std::int32_t by);
    void Withdraw(Claim& claim); // a claim whose process is unwound before Acquire returned

    OrvekQueue claimants_;
    std::int32_t capacity_;
    std::int32_t inUse_ = 0;
    std::int64_t acquisitions_ = 0;
    const std::type_info* elementType_ = nullptr; // the last claimant's class, known to be an element
    double statisticsStart_ = 0;
    double lastChange_ = 0;
    double busyArea_ = 0; // units in use times the time they were, from statisticsStart_ to lastChange_
    // Who holds the units in use, and how many each (a handful: searched in order).
    struct Holding {
        const OrvekProcessElement* element;
        std::int32_t units;
    };
    std::vector<Holding> holders_;
    // Every claim not yet returned from Acquire, in order of arrival: the waiting ones, and
    // those handed a unit whose process has not run yet (so that a resource that goes
    // first leaves no claim pointing at it).
    Claim claims_;
};

} // namespace orvek
