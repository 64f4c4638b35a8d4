#include "mmc/MmcModel.h"

#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Statements.h>
#include <orvek/library/ElementRegistries.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

using namespace orvek;

namespace mmc {
namespace {

std::unique_ptr<MmcModel> model;

std::int32_t ReplicationStream(std::int32_t stream, const MmcParameters& p) {
    return JumpedSeed(NumberedStreamSeed(stream),
                      static_cast<std::uint64_t>(p.Replication) * ReplicationJump);
}
std::int32_t ArrivalStream(const MmcParameters& p) {
    return ReplicationStream(1, p);
}
std::int32_t ServiceStream(const MmcParameters& p) {
    return ReplicationStream(ServiceStreamNumber, p);
}

} // namespace

std::string ValidateParameters(const MmcParameters& p) {
    std::ostringstream why;
    if (!(std::isfinite(p.ArrivalRate) && p.ArrivalRate > 0))
        why << "the arrival rate must be a positive number, not " << p.ArrivalRate;
    else if (!(std::isfinite(p.ServiceRate) && p.ServiceRate > 0))
        why << "the service rate must be a positive number, not " << p.ServiceRate;
    else if (p.Servers < 1 || p.Servers > MaxServers)
        why << "the number of servers must be 1 to " << MaxServers << ", not " << p.Servers;
    else if (p.Replication < 0 || p.Replication > MaxReplication)
        why << "the replication must be 0 to " << MaxReplication << ", not " << p.Replication;
    // Equal rates would make a queue that grows without end, with no long-run values.
    else if (!(p.ArrivalRate < p.Servers * p.ServiceRate))
        why << "the arrival rate " << p.ArrivalRate
            << " must be below servers x service rate = " << p.Servers * p.ServiceRate
            << ", or the queue grows without end";
    return why.str();
}

MmcModel& Model() {
    return *model;
}

MmcModel::MmcModel(const MmcParameters& parameters)
    : Parameters(parameters), Servers("Servers", parameters.Servers),
      ServiceTime(ServiceStream(parameters), 1.0 / parameters.ServiceRate) {}

Customer::Customer() : OrvekElement("Customer", &Customer::Process) {}

void Customer::Process() {
    // The servers' queue of claimants records the wait of every customer.
    model->Servers.Acquire();
    Hold(model->ServiceTime.Sample());
    model->Servers.Release();
    FinishAndDestroy();
}

CustomerSource::CustomerSource(const MmcParameters& parameters)
    : OrvekElement("Arrivals", &CustomerSource::Process),
      InterArrival(ArrivalStream(parameters), 1.0 / parameters.ArrivalRate) {}

void CustomerSource::Process() {
    for (;;) {
        Hold(InterArrival.Sample());
        (new Customer)->Start(Now()); // destroys itself when served
    }
}

void MmcStartUp(const MmcParameters& parameters) {
    if (const std::string problem = ValidateParameters(parameters); !problem.empty())
        throw std::invalid_argument("M/M/c: " + problem);
    model = std::make_unique<MmcModel>(parameters);
    model->Arrivals = std::make_unique<CustomerSource>(parameters);
    model->Arrivals->Start(Now());
}

void MmcShutDown() {
    if (!model) return;
    // The customers go before the servers they wait for or hold.
    OrvekQueue& all = AllElements();
    for (OrvekElement* element = all.FirstElement(); element != nullptr;) {
        OrvekElement* next = all.Successor(element);
        if (dynamic_cast<Customer*>(element)) delete element;
        element = next;
    }
    model->Arrivals.reset();
    model.reset();
}

void MmcResetStatistics() {
    model->Servers.ResetStatistics();
}

MmcResults Results() {
    const OrvekResource& servers = model->Servers;
    const OrvekQueue& queue = servers.Claimants();
    // The queue's average length stands at its last change; the current length has held
    // since then.
    const double span = Now() - queue.StatisticsStart();
    const double sinceChange = Now() - queue.LastChange();
    const double meanLength =
        span > 0 ? (queue.AvgLength() * (span - sinceChange) + queue.Length() * sinceChange) / span
                 : queue.Length();
    return {queue.AvgWaitingTime(), meanLength, servers.Utilisation(), servers.Acquisitions()};
}

} // namespace mmc
