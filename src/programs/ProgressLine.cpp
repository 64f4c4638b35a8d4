/*
 * Paces the progress line: Due says whether to write and already counts that line as written, so
 * the caller should follow it with Show.
 */
#include "programs/ProgressLine.h"

#include <chrono>

namespace orvek {

ProgressLine::ProgressLine(bool terminal, std::function<void(const std::string&)> write, Clock now,
                           Settings settings)
    : terminal_(terminal), write_(std::move(write)), now_(std::move(now)), settings_(settings), start_(now_()) {}

double ProgressLine::SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ProgressLine::Due(bool step) {
    const double elapsed = now_() - start_;
    if (elapsed < settings_.firstAfter) return -1;
    // With lastLine_ still negative, the first line is due as soon as the silent period is over.
    const bool due =
        lastLine_ < 0 || elapsed - lastLine_ >= (terminal_ ? settings_.inPlaceEvery : settings_.lineEvery);
    if (!due && !(step && !terminal_)) return -1;
    lastLine_ = elapsed;
    return elapsed;
}

void ProgressLine::Show(const std::string& line) {
    // Rewriting in place returns to column one, and the erase sequence clears what a longer
    // previous line left.
    write_(terminal_ ? "\r" + line + "\033[K" : line + "\n");
    inPlaceShown_ = terminal_;
}

void ProgressLine::Finish() {
    if (inPlaceShown_) write_("\n");
    inPlaceShown_ = false;
}

} // namespace orvek
