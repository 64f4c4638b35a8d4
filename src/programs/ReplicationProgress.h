#pragma once
// The progress line of a batch of replications on standard error: how many are done and
// running, and the time left. Nothing for the first seconds (a short batch stays silent);
// then, on a terminal, one line rewritten in place, and otherwise (a log file, a cluster
// job) a new line once a minute and whenever the count done has grown by a tenth.

#include "programs/ProgressLine.h"

#include <functional>
#include <string>

namespace orvek {

class ReplicationProgress {
public:
    using Clock = std::function<double()>; // seconds since some fixed moment

    struct Settings {
        double firstAfter = 2;     // seconds before the first line
        double inPlaceEvery = 0.5; // on a terminal
        double lineEvery = 60;     // elsewhere
    };

    // `program` starts each line; `write` gets each text for standard error (with its '\r'
    // or '\n').
    ReplicationProgress(std::string program, int total, bool terminal,
                        std::function<void(const std::string&)> write, Clock now, Settings settings);
    ReplicationProgress(std::string program, int total, bool terminal,
                        std::function<void(const std::string&)> write);

    // Called whenever a replication starts or ends, and every few tenths of a second.
    void Update(int done, int running);
    // The batch has ended: a line written in place is ended with a newline.
    void Finish();

    // "halvo-batch: replications 12 of 100 done, 2 running, about 95 s left"; the time left
    // is the time so far per replication done, times those still to do (-1: not known yet).
    static std::string Line(const std::string& program, int done, int running, int total, double secondsLeft);

private:
    std::string program_;
    int total_;
    ProgressLine line_;
    int lastDone_ = 0;
};

} // namespace orvek
