/*
 * Simulates the M/M/c queue as processes on the kernel's clock: a source creates customers at
 * random intervals, and each customer claims a server, holds it for its service time, gives it
 * back and destroys itself. Building the model checks the parameters, then starts the source, so
 * customers appear once the simulation runs. The shared server resource gathers the statistics
 * that the results read and the warm-up resets.
 */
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

CounterStream ReplicationStream(std::uint32_t stream, const MmcParameters& p) {
    return {ModelSeed, stream, static_cast<std::uint32_t>(p.Replication)};
}

} // namespace

std::string ValidateParameters(const MmcParameters& p) {
    std::ostringstream why;
    // The comparison of the rates comes last, when both are known to be finite and positive and
    // the server count is in range. With the defaults 2.4 is below 3 x 1 and passes; with 2
    // servers 2.4 is not below 2 and is refused.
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

namespace {

// The parameters, once ValidateParameters has accepted them.
const MmcParameters& Checked(const MmcParameters& parameters) {
    if (const std::string problem = ValidateParameters(parameters); !problem.empty())
        throw std::invalid_argument("M/M/c: " + problem);
    return parameters;
}

} // namespace

// Checked runs in the first initialiser, so a refusal throws before the servers exist. The source
// is built last because its constructor reads Parameters through the model. The distributions take
// means, hence the reciprocals of the rates.
MmcModel::MmcModel(const MmcParameters& parameters)
    : Parameters(Checked(parameters)), Servers("Servers", parameters.Servers),
      ServiceTime(ReplicationStream(ServiceStream, parameters), 1.0 / parameters.ServiceRate),
      arrivals_(std::make_unique<CustomerSource>(*this)) {
    arrivals_->Start(Now());
}

MmcModel::~MmcModel() {
    // The customers go before the servers they wait for or hold.
    OrvekQueue& all = AllElements();
    for (OrvekElement* element = all.FirstElement(); element != nullptr;) {
        // The successor is taken first, since the element may be deleted next.
        OrvekElement* next = all.Successor(element);
        if (auto* customer = dynamic_cast<Customer*>(element)) delete customer;
        element = next;
    }
}

Customer::Customer(MmcModel& model) : OrvekElement("Customer", &Customer::Process), model_(model) {}

void Customer::Process() {
    // The servers' queue of claimants records the wait of every customer.
    model_.Servers.Acquire();
    Hold(model_.ServiceTime.Sample());
    model_.Servers.Release();
    FinishAndDestroy();
}

CustomerSource::CustomerSource(MmcModel& model)
    : OrvekElement("Arrivals", &CustomerSource::Process), model_(model),
      interArrival_(ReplicationStream(ArrivalStream, model.Parameters), 1.0 / model.Parameters.ArrivalRate) {}

void CustomerSource::Process() {
    for (;;) {
        // Holding first puts the first customer one interval after the start, not at it.
        Hold(interArrival_.Sample());
        (new Customer(model_))->Start(Now()); // destroys itself when served
    }
}

void MmcModel::ResetStatistics() {
    Servers.ResetStatistics();
}

MmcResults MmcModel::Results() const {
    const OrvekQueue& queue = Servers.Claimants();
    return {queue.AvgWaitingTime(), queue.AvgLengthUntilNow(), Servers.Utilisation(), Servers.Acquisitions()};
}

} // namespace mmc
