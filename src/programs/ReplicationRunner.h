#pragma once
// Runs replications of a model as separate processes on this machine, a number at a time:
// the kernel is one per process, so replications run side by side only as programs of their
// own. Each child is the program with the command line of its replication, and its standard
// output (the replication's JSON summary) is collected; its standard error is ours.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvek {

struct ReplicationBatch {
    std::string program; // the executable's path
    // The command line of replication r, without the program.
    std::function<std::vector<std::string>(std::int32_t)> arguments;
    std::int32_t first = 0;
    std::int32_t count = 1;
    std::int32_t jobs = 1; // at a time
    // Asked every few tenths of a second: true when the batch must stop (a stop signal came).
    std::function<bool()> stopRequested = [] { return false; };
    // Told the replications done and running whenever that changes, and every few tenths of
    // a second.
    std::function<void(int done, int running)> progress = [](int, int) {};
};

struct ReplicationRun {
    std::int32_t replication = 0;
    // The child's exit code, 128 + the signal's number when a signal ended it, or -1 when it
    // could not be started or was never started.
    int exitCode = -1;
    std::string output;     // its standard output
    std::string startError; // why it could not be started
    bool stopped = false;   // ended by the batch (after a failure or a stop request)
};

// Runs replications first .. first + count - 1, `jobs` at a time, and returns them in the
// order of their numbers. After a replication fails (exit code other than 0) or a stop is
// requested, no new one starts and those still running are ended with SIGTERM (and marked
// `stopped`); those not started are returned with exit code -1.
std::vector<ReplicationRun> RunReplications(const ReplicationBatch& batch);

// The path of the program that is running, to start replications of it.
std::string ThisProgram();

} // namespace orvek
