#pragma once
// A progress line on standard error, written at its pace: nothing for the first seconds (a
// short run stays silent); then, on a terminal, one line rewritten in place every fraction of
// a second, and otherwise (a log file, a cluster job) a new line now and then. The run's
// progress line and the batch's both write theirs through one.

#include <functional>
#include <string>

namespace orvek {

class ProgressLine {
public:
    using Clock = std::function<double()>; // seconds since some fixed moment

    struct Settings {
        double firstAfter;         // seconds before the first line
        double inPlaceEvery = 0.5; // on a terminal
        double lineEvery = 60;     // elsewhere
    };

    // `write` gets each text for standard error (with its '\r' or '\n').
    ProgressLine(bool terminal, std::function<void(const std::string&)> write, Clock now, Settings settings);

    // The seconds since the start when a line is due now, or a negative number. `step`: the
    // caller has news worth a line in a file even before its minute is up.
    double Due(bool step = false);
    // Writes `line`, which Due has just asked for.
    void Show(const std::string& line);
    // The run has ended: a line written in place is ended with a newline.
    void Finish();

    // The monotonic clock that programs use.
    static double SteadySeconds();

private:
    bool terminal_;
    std::function<void(const std::string&)> write_;
    Clock now_;
    Settings settings_;
    double start_;
    double lastLine_ = -1;
    bool inPlaceShown_ = false;
};

} // namespace orvek
