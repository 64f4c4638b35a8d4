/*
 * Turns simulated time and an event count into a progress line with the rate and an estimate of
 * the time left; `line_` decides when a line is due and puts it out, and until then Look computes
 * nothing.
 */
#include "programs/BatchProgress.h"

#include <orvek/kernel/TextFormat.h>

#include <cmath>

namespace orvek {

BatchProgress::BatchProgress(std::string program, double until, bool terminal,
                             std::function<void(const std::string&)> write, Clock now, Settings settings)
    : program_(std::move(program)), until_(until),
      line_(terminal, std::move(write), std::move(now),
            {settings.firstAfter, settings.inPlaceEvery, settings.lineEvery}) {}

BatchProgress::BatchProgress(std::string program, double until, bool terminal,
                             std::function<void(const std::string&)> write)
    : BatchProgress(std::move(program), until, terminal, std::move(write), ProgressLine::SteadySeconds,
                    Settings{}) {}

void BatchProgress::Look(double clock, std::uint64_t events) {
    const double elapsed = line_.Due();
    if (elapsed < 0) return;
    const double fraction = until_ > 0 ? clock / until_ : 1;
    // Assumes the rest runs at the average pace so far: at 2500 of 10000 after 5 s, 5 * 0.75 /
    // 0.25 gives 15 s. At time 0 there is no pace to go by, and -1 makes Line leave the estimate
    // out.
    const double left = fraction > 0 ? elapsed * (1 - fraction) / fraction : -1;
    line_.Show(Line(program_, clock, until_, static_cast<double>(events) / elapsed, left));
}

void BatchProgress::Finish() {
    line_.Finish();
}

std::string BatchProgress::Line(const std::string& program, double clock, double until, double eventsPerSecond,
                                double secondsLeft) {
    // Rounded down, so 9999 of 10000 reads 99% where rounding to nearest would already say 100%.
    const double percent = until > 0 ? std::floor(100 * clock / until) : 100;
    std::string line = program + ": time " + orvek::FormatFixed(clock, 2) + " of " +
                       orvek::FormatFixed(until, 2) + " (" + orvek::FormatFixed(percent, 0) + "%), " +
                       orvek::FormatFixed(eventsPerSecond, 0) + " events/s";
    if (secondsLeft >= 0) line += ", about " + orvek::FormatFixed(secondsLeft, 0) + " s left";
    return line;
}

} // namespace orvek
