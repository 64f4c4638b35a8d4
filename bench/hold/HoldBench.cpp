// The hold model on the Orvek kernel: N processes, each holding for exponential times of
// mean 1 forever. Reports activations per second in the steady state and the resident
// memory that one started and suspended process costs.
//
// Usage: orvek-hold-bench <processes> [activations]

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/OrvekProcessElement.h>
#include <orvek/kernel/Statements.h>
#include <orvek/library/Random.h>
#include "BenchReport.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace orvek;

namespace {

class HoldProcess final : public OrvekProcessElement {
public:
    HoldProcess(std::string name, TExponentialDistribution& holdTimes)
        : OrvekProcessElement(std::move(name), Now()), holdTimes_(holdTimes) {}
    void Process() override {
        for (;;)
            Hold(holdTimes_.Sample());
    }

private:
    TExponentialDistribution& holdTimes_;
};

} // namespace

int main(int argc, char** argv) {
    std::uint64_t processes = 0;
    std::uint64_t activations = 0;
    if (!bench::ParseArguments(argc, argv, processes, activations)) return 2;

    Kernel kernel; // the kernel alone: no per-event callback, as in the peer
    TExponentialDistribution holdTimes(520623, 1.0);
    const long residentBefore = bench::PeakResidentKiB();

    std::vector<std::unique_ptr<HoldProcess>> elements;
    elements.reserve(processes);
    for (std::uint64_t i = 0; i < processes; ++i) {
        elements.push_back(std::make_unique<HoldProcess>("P" + std::to_string(i + 1), holdTimes));
        elements.back()->ScheduleProcess(0);
    }
    // Start every process: each runs up to its first Hold and stays suspended there.
    SetStopTime(std::nextafter(0.0, 1.0));
    RunSimulation();
    const long residentAfter = bench::PeakResidentKiB();
    const long mappingsAfter = bench::MappingCount();

    // Every process is activated once per time unit on average.
    SetStopTime(static_cast<double>(activations) / static_cast<double>(processes));
    const std::uint64_t activationsBefore = ActivationCount();
    const double processorStart = bench::ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    RunSimulation();
    const auto end = std::chrono::steady_clock::now();
    const double processorEnd = bench::ProcessorSeconds();

    bench::Print({"orvek", processes, ActivationCount() - activationsBefore,
                  std::chrono::duration<double>(end - start).count(), processorEnd - processorStart,
                  residentBefore, residentAfter, mappingsAfter});
    elements.clear(); // unwinds the suspended processes
    return 0;
}
