// The M/M/1 queue (arrival rate 0.9, service rate 1) with one process per customer, written
// as the modeller's guide writes its shop: the customer claims the server (an
// OrvekResource), holds for its service, gives the server back and ends with
// FinishAndDestroy. With --return the customer's Process simply returns instead, and the
// source deletes the customers that have ended. Both print the same results; the processor
// time covers the whole program (building the model, the run, taking it down).
//
// Usage: orvek-customers-bench [--return] [customers]   (default: 1,000,000 customers)

#include <orvek/kernel/Kernel.h>
#include <orvek/library/HeadlessProgram.h>
#include <orvek/library/OrvekElement.h>
#include <orvek/library/OrvekResource.h>
#include <orvek/library/Random.h>
#include "BenchReport.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

using namespace orvek;

namespace {

class Customer : public OrvekElement {
public:
    Customer() : OrvekElement("Customer", &Customer::Process) {}
    void Process() override;
};

// The same customer, whose process ends by returning.
class TReturningCustomer : public OrvekElement {
public:
    TReturningCustomer() : OrvekElement("Customer", &TReturningCustomer::Process) {}
    void Process() override;
};

class TSource : public OrvekElement {
public:
    TSource() : OrvekElement("Source", &TSource::Process) {}
    void Process() override;
};

struct Settings {
    long customers = 1000000;
    bool returning = false;
};

struct Queue {
    Settings settings;
    OrvekResource server{"Server", 1};
    TExponentialDistribution between{NumberedStreamSeed(1), 1 / 0.9};
    TExponentialDistribution service{NumberedStreamSeed(3), 1.0};
    std::deque<TReturningCustomer*> started; // returning customers, in the order of arrival
    TSource source;
};

Settings settings;
std::unique_ptr<Queue> queue;

void Customer::Process() {
    queue->server.Acquire();
    Hold(queue->service.Sample());
    queue->server.Release();
    FinishAndDestroy();
}

void TReturningCustomer::Process() {
    queue->server.Acquire();
    Hold(queue->service.Sample());
    queue->server.Release();
}

void TSource::Process() {
    for (long i = 0; i < queue->settings.customers; ++i) {
        Hold(queue->between.Sample());
        if (!queue->settings.returning) {
            (new Customer)->Start(Now());
            continue;
        }
        // Customers leave in the order they came (one server, first come first served).
        while (!queue->started.empty() && queue->started.front()->Status == esData) {
            delete queue->started.front();
            queue->started.pop_front();
        }
        queue->started.push_back(new TReturningCustomer);
        queue->started.back()->Start(Now());
    }
}

void StartUp() {
    queue = std::make_unique<Queue>();
    queue->settings = settings;
    queue->source.Start(0);
}

void ShutDown() {
    for (TReturningCustomer* customer : queue->started)
        delete customer;
    queue.reset();
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--return") {
            settings.returning = true;
        } else if (char* end = nullptr;
                   (settings.customers = std::strtol(argv[i], &end, 10)) < 1 || *end != '\0') {
            std::fprintf(stderr, "usage: orvek-customers-bench [--return] [customers]\n");
            return 2;
        }
    }
    const double processorStart = bench::ProcessorSeconds();
    {
        HeadlessProgram program({StartUp, ShutDown});
        RunSimulation(); // until the last customer has left
        const OrvekResource& server = queue->server;
        std::printf("ending: %s\n", settings.returning ? "return" : "FinishAndDestroy");
        std::printf("customers: %ld\n", settings.customers);
        std::printf("served: %lld\n", static_cast<long long>(server.Acquisitions()));
        std::printf("mean_wait: %.17g\n", server.Claimants().AvgWaitingTime());
        std::printf("utilisation: %.17g\n", server.Utilisation());
        std::printf("clock: %.17g\n", Now());
    }
    std::printf("processor_seconds: %.6f\n", bench::ProcessorSeconds() - processorStart);
    return 0;
}
