#include "programs/BatchProgress.h"

#include <orvek/kernel/TextFormat.h>

#include <cmath>

namespace orvek {

namespace {
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

BatchProgress::BatchProgress(double until, bool terminal, std::function<void(const std::string&)> write,
                             Clock now, Settings settings)
    : until_(until), terminal_(terminal), write_(std::move(write)), now_(std::move(now)), settings_(settings),
      start_(now_()) {}

BatchProgress::BatchProgress(double until, bool terminal, std::function<void(const std::string&)> write)
    : BatchProgress(until, terminal, std::move(write), SteadySeconds, Settings{}) {}

void BatchProgress::Look(double clock, std::uint64_t events) {
    const double elapsed = now_() - start_;
    if (elapsed < settings_.firstAfter) return;
    const double every = terminal_ ? settings_.inPlaceEvery : settings_.lineEvery;
    if (lastLine_ >= 0 && elapsed - lastLine_ < every) return;
    lastLine_ = elapsed;
    const double fraction = until_ > 0 ? clock / until_ : 1;
    const double left = fraction > 0 ? elapsed * (1 - fraction) / fraction : -1;
    const std::string line = Line(clock, until_, static_cast<double>(events) / elapsed, left);
    write_(terminal_ ? "\r" + line + "\033[K" : line + "\n");
    inPlaceShown_ = terminal_;
}

void BatchProgress::Finish() {
    if (inPlaceShown_) write_("\n");
    inPlaceShown_ = false;
}

std::string BatchProgress::Line(double clock, double until, double eventsPerSecond, double secondsLeft) {
    const double percent = until > 0 ? std::floor(100 * clock / until) : 100;
    std::string line = "halvo-batch: time " + orvek::FormatFixed(clock, 2) + " of " +
                       orvek::FormatFixed(until, 2) + " (" + orvek::FormatFixed(percent, 0) + "%), " +
                       orvek::FormatFixed(eventsPerSecond, 0) + " events/s";
    if (secondsLeft >= 0) line += ", about " + orvek::FormatFixed(secondsLeft, 0) + " s left";
    return line;
}

} // namespace orvek
