#pragma once
// The multi-server queue M/M/c: customers arrive one by one with exponential times between
// them, take one of c identical servers (waiting first come first served while all are
// busy), are served for an exponential time and leave.
//
// Replication r draws its arrivals from numbered stream 2r + 1 and its service times from
// stream 2r + 2, so replications are independent runs of the same model.

#include "library/OrvekElement.h"
#include "library/OrvekResource.h"
#include "library/Random.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mmc {

struct MmcParameters {
    double ArrivalRate = 2.4; // lambda, customers per time unit
    double ServiceRate = 1.0; // mu, customers per time unit per server
    std::int32_t Servers = 3; // c
    std::int32_t Replication = 0;
};

inline constexpr std::int32_t MaxServers = 1000;
// The highest replication number the model takes.
inline constexpr std::int32_t MaxReplication = 99;

// Why the parameters make no stable model, or empty when they do.
std::string ValidateParameters(const MmcParameters& parameters);

class TCustomer : public orvek::OrvekElement {
public:
    TCustomer();
    void Process() override;
};

class TArrivals : public orvek::OrvekElement {
public:
    explicit TArrivals(const MmcParameters& parameters);
    void Process() override;

private:
    orvek::TExponentialDistribution InterArrival;
};

struct MmcModel {
    explicit MmcModel(const MmcParameters& parameters);

    MmcParameters Parameters;
    orvek::OrvekResource Servers;
    orvek::TExponentialDistribution ServiceTime;
    std::unique_ptr<TArrivals> Arrivals;
};

// The model built by MmcStartUp; only valid between start-up and shut-down.
MmcModel& Model();

// Builds the servers and starts the arrivals at the current clock (the kernel and the
// element registries must be started). Parameters that ValidateParameters refuses throw
// std::invalid_argument before anything is built: the programs check them first.
void MmcStartUp(const MmcParameters& parameters);
// Destroys the model, with every customer still waiting or in service.
void MmcShutDown();

// What the run has shown up to the clock.
struct MmcResults {
    double MeanWait;        // over the customers that have taken a server
    double MeanQueueLength; // customers waiting, averaged over time
    double Utilisation;     // servers busy, as a share of all, averaged over time
    std::int64_t Served;    // customers that have taken a server
};
MmcResults Results();

} // namespace mmc
