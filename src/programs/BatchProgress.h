#pragma once
// The progress line of a long headless run on standard error: the simulated time reached,
// events per second and the time left. Nothing for the first seconds (a short run stays
// silent); then, on a terminal, one line rewritten in place about twice a second, and
// otherwise (a log file, a cluster job) a new line once a minute. The caller asks often
// (every few events); the clock is read only every few hundred calls.

#include "programs/ProgressLine.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orvek {

class BatchProgress {
public:
    using Clock = std::function<double()>; // seconds since some fixed moment

    struct Settings {
        double firstAfter = 5;     // seconds of running before the first line
        double inPlaceEvery = 0.5; // on a terminal
        double lineEvery = 60;     // elsewhere
    };

    // `program` starts each line; `write` gets each text to put on standard error (with its
    // '\r' or '\n').
    BatchProgress(std::string program, double until, bool terminal, std::function<void(const std::string&)> write,
                  Clock now, Settings settings);
    BatchProgress(std::string program, double until, bool terminal, std::function<void(const std::string&)> write);

    // Called every few events with the clock and the events so far.
    void Update(double clock, std::uint64_t events) {
        if (++calls_ % CallsPerLook == 0) Look(clock, events);
    }
    // The run has ended: a line written in place is ended with a newline.
    void Finish();

    // "halvo-batch: time 1234.50 of 10000.00 (12%), 2500000 events/s, about 35 s left"
    static std::string Line(const std::string& program, double clock, double until, double eventsPerSecond,
                            double secondsLeft);

    static constexpr std::uint64_t CallsPerLook = 256;

private:
    void Look(double clock, std::uint64_t events);

    std::string program_;
    double until_;
    ProgressLine line_;
    std::uint64_t calls_ = 0;
};

} // namespace orvek
