// The hold model on SystemC, the peer of orvek-hold-bench: N thread processes, each
// waiting for exponential times of mean 1 (the same generator and seed) forever. Same
// report as orvek-hold-bench.
//
// The threads are spawned during elaboration with sc_spawn, which makes the same kind of
// static thread process as SC_THREAD but lets every one have its own name without
// declaring N modules. Their stacks get the Orvek default of 64 KiB instead of SystemC's
// 256 KiB, so that both sides keep the same room per process.
//
// SystemC puts a guard page below every thread's stack with mprotect. Every guard splits
// a memory mapping in two, and Linux allows about 65,000 mappings per process, so from
// about 32,000 threads on the guards fail ("stack setup failed") and the next allocation
// that needs a new mapping throws std::bad_alloc. With --unguarded the program answers
// SystemC's mprotect calls itself without touching the mappings: the threads run
// unguarded, everything else is as installed. Guards cost nothing after set-up, so the
// speed measured either way is the same.
//
// Usage: systemc-hold-bench [--unguarded] <processes> [activations]

#include <orvek/library/Random.h>
#include "BenchReport.h"

// sc_spawn is declared only on request.
#define SC_INCLUDE_DYNAMIC_PROCESSES
#include <systemc>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t stackSize = 64 * 1024;

std::uint64_t activations = 0;
bool unguarded = false;

class HoldModel : public sc_core::sc_module {
public:
    HoldModel(const sc_core::sc_module_name& name, std::uint64_t processes)
        : sc_core::sc_module(name), holdTimes_(520623, 1.0) {
        sc_core::sc_spawn_options options;
        options.set_stack_size(stackSize);
        for (std::uint64_t i = 0; i < processes; ++i) {
            const std::string processName = "P" + std::to_string(i + 1);
            sc_core::sc_spawn([this] { Hold(); }, processName.c_str(), &options);
        }
    }

private:
    void Hold() {
        for (;;) {
            sc_core::wait(sc_core::sc_time(holdTimes_.Sample(), sc_core::SC_SEC));
            ++activations;
        }
    }

    orvek::TExponentialDistribution holdTimes_;
};

} // namespace

// Takes precedence over the C library's mprotect for the calls made by the SystemC library
// (the C library's own calls do not go through this symbol).
extern "C" int mprotect(void* address, std::size_t length, int protection) noexcept {
    if (unguarded) return 0;
    return static_cast<int>(::syscall(SYS_mprotect, address, length, protection));
}

int sc_main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--unguarded") == 0) {
        unguarded = true;
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    std::uint64_t processes = 0;
    std::uint64_t wanted = 0;
    if (!orvek::bench::ParseArguments(argc, argv, processes, wanted)) return 2;

    const long residentBefore = orvek::bench::PeakResidentKiB();
    HoldModel model("hold", processes);
    // Start every thread: each runs up to its first wait and stays suspended there.
    sc_core::sc_start(sc_core::SC_ZERO_TIME);
    const long residentAfter = orvek::bench::PeakResidentKiB();

    // Every thread is activated once per second of simulated time on average.
    const double stopTime = static_cast<double>(wanted) / static_cast<double>(processes);
    activations = 0;
    const double processorStart = orvek::bench::ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    sc_core::sc_start(sc_core::sc_time(stopTime, sc_core::SC_SEC));
    const auto end = std::chrono::steady_clock::now();
    const double processorEnd = orvek::bench::ProcessorSeconds();

    orvek::bench::Print({unguarded ? "systemc-unguarded" : "systemc", processes, activations,
                         std::chrono::duration<double>(end - start).count(), processorEnd - processorStart,
                         residentBefore, residentAfter});
    return 0;
}
