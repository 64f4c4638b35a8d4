#pragma once
// The multi-server queue M/M/c: customers arrive one by one with exponential times between
// them, take one of c identical servers (waiting first come first served while all are
// busy), are served for an exponential time and leave.
//
// Replication r draws its arrivals from counter-based stream ArrivalStream of replication r
// and its service times from stream ServiceStream of it, under the model's seed: every
// replication's streams are its own, whatever the number of replications and the length of
// the runs.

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
// Every replication a batch can number (--replications takes up to the largest 32-bit count).
inline constexpr std::int32_t MaxReplication = 2147483646;
inline constexpr std::uint64_t ModelSeed = 20240611;
inline constexpr std::uint32_t ArrivalStream = 1;
inline constexpr std::uint32_t ServiceStream = 2;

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
