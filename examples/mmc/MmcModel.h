#pragma once
// The multi-server queue M/M/c: customers arrive one by one with exponential times between
// them, take one of c identical servers (waiting first come first served while all are
// busy), are served for an exponential time and leave.
//
// Replication r draws its arrivals from numbered stream 1 and its service times from
// numbered stream 17, each jumped on by r * ReplicationJump draws: stream 17 starts half the
// generator's cycle after stream 1, so the arrivals of replications 0 to MaxReplication fill
// the first half and their service times the second without meeting, as long as a run
// takes fewer than ReplicationJump draws from each (MaxDrawsPerStream leaves a margin).

#include <orvek/library/OrvekElement.h>
#include <orvek/library/OrvekResource.h>
#include <orvek/library/Random.h>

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
inline constexpr std::int32_t MaxReplication = 99;
inline constexpr std::int32_t ServiceStreamNumber = 17;
// Odd, at most the 16 stream jumps between streams 1 and 17 shared by the 100 replications,
// and the one of those whose multiplier spreads the pairs of neighbouring replications'
// numbers most evenly (the generator's lattice test).
inline constexpr std::int64_t ReplicationJump = 1339585;
static_assert((MaxReplication + 1) * ReplicationJump <= (ServiceStreamNumber - 1) * orvek::StreamJump);
// The service times of the last replications run on round the cycle, and end before stream 1.
static_assert((ServiceStreamNumber - 1) * orvek::StreamJump + (MaxReplication + 1) * ReplicationJump <=
              std::int64_t{1} << 28);
// A run draws about ArrivalRate * Until numbers from each stream; half a jump leaves room
// for the random spread of the count.
inline constexpr double MaxDrawsPerStream = ReplicationJump / 2.0;

// Why the parameters make no stable model, or empty when they do.
std::string ValidateParameters(const MmcParameters& parameters);

class MmcModel;

class Customer : public orvek::OrvekElement {
public:
    explicit Customer(MmcModel& model);
    void Process() override;

private:
    MmcModel& model_;
};

class CustomerSource : public orvek::OrvekElement {
public:
    explicit CustomerSource(MmcModel& model);
    void Process() override;

private:
    MmcModel& model_;
    orvek::TExponentialDistribution interArrival_;
};

// What the run has shown up to the clock.
struct MmcResults {
    double MeanWait;        // over the customers that have taken a server
    double MeanQueueLength; // customers waiting, averaged over time
    double Utilisation;     // servers busy, as a share of all, averaged over time
    std::int64_t Served;    // customers that have taken a server
};

// The model, built with its servers and its arrivals started at the current clock (the
// kernel and the element registries must be started), and taken down with every customer
// still waiting or in service. Parameters that ValidateParameters refuses throw
// std::invalid_argument before anything is built: the programs check them first.
class MmcModel {
public:
    explicit MmcModel(const MmcParameters& parameters);
    ~MmcModel();
    MmcModel(const MmcModel&) = delete;
    MmcModel& operator=(const MmcModel&) = delete;

    MmcResults Results() const;
    // The end of a warm-up: the servers' statistics and their queue's start afresh at the clock.
    void ResetStatistics();

    const MmcParameters Parameters;
    orvek::OrvekResource Servers;
    orvek::TExponentialDistribution ServiceTime;

private:
    std::unique_ptr<CustomerSource> arrivals_;
};

} // namespace mmc
