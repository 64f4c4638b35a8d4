#pragma once
// What the hold-model benchmarks share: the peak resident memory of this process and the
// report every benchmark of the family prints, so that one script can read them all alike.

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace orvek::bench {

// The peak resident set (VmHWM) of this process in KiB, or -1 when it cannot be read.
inline long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// The memory mappings of this process now (lines of /proc/self/maps), or -1.
inline long MappingCount() {
    std::ifstream maps("/proc/self/maps");
    if (!maps) return -1;
    long count = 0;
    for (std::string line; std::getline(maps, line);)
        ++count;
    return count;
}

// Processor time used by this process so far, in seconds. On a machine shared with other
// work the wall time of a run includes waiting for a processor; this does not.
inline double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct HoldReport {
    const char* simulator;
    std::uint64_t processes;
    std::uint64_t activations; // counted inside the measured run only
    double seconds;            // wall time of the measured run
    double processorSeconds;   // processor time of the measured run
    long residentBeforeKiB;    // peak before the processes were created
    long residentAfterKiB;     // peak with every process started and suspended
    long mappingsAfter = -1;   // memory mappings then, where the benchmark counts them
};

inline void Print(const HoldReport& report) {
    const double perProcess = static_cast<double>(report.residentAfterKiB - report.residentBeforeKiB) /
                              static_cast<double>(report.processes);
    std::printf("simulator: %s\n", report.simulator);
    std::printf("processes: %llu\n", static_cast<unsigned long long>(report.processes));
    std::printf("activations: %llu\n", static_cast<unsigned long long>(report.activations));
    std::printf("seconds: %.6f\n", report.seconds);
    std::printf("processor_seconds: %.6f\n", report.processorSeconds);
    std::printf("activations_per_second: %.0f\n", static_cast<double>(report.activations) / report.seconds);
    std::printf("activations_per_processor_second: %.0f\n",
                static_cast<double>(report.activations) / report.processorSeconds);
    std::printf("resident_kib_before: %ld\n", report.residentBeforeKiB);
    std::printf("resident_kib_after_start: %ld\n", report.residentAfterKiB);
    std::printf("resident_kib_per_process: %.2f\n", perProcess);
    if (report.mappingsAfter >= 0) std::printf("mappings_after_start: %ld\n", report.mappingsAfter);
}

// Reads "<processes> [activations]" from the command line; false (after a usage line) when wrong.
inline bool ParseArguments(int argc, char** argv, std::uint64_t& processes, std::uint64_t& activations) {
    activations = 10'000'000;
    try {
        if (argc < 2 || argc > 3) throw std::invalid_argument("count");
        processes = std::stoull(argv[1]);
        if (argc == 3) activations = std::stoull(argv[2]);
    } catch (const std::exception&) {
        processes = 0;
    }
    if (processes == 0 || activations == 0) {
        std::fprintf(stderr, "usage: %s <processes> [activations, default 10000000]\n", argv[0]);
        return false;
    }
    return true;
}

} // namespace orvek::bench
