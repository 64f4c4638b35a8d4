#include "programs/ReplicationProgress.h"

#include <orvek/kernel/TextFormat.h>

#include <chrono>

namespace orvek {
namespace {
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

ReplicationProgress::ReplicationProgress(std::string program, int total, bool terminal,
                                         std::function<void(const std::string&)> write, Clock now,
                                         Settings settings)
    : program_(std::move(program)), total_(total), terminal_(terminal), write_(std::move(write)),
      now_(std::move(now)), settings_(settings), start_(now_()) {}

ReplicationProgress::ReplicationProgress(std::string program, int total, bool terminal,
                                         std::function<void(const std::string&)> write)
    : ReplicationProgress(std::move(program), total, terminal, std::move(write), SteadySeconds, Settings{}) {}

void ReplicationProgress::Update(int done, int running) {
    const double elapsed = now_() - start_;
    if (elapsed < settings_.firstAfter) return;
    const bool due =
        lastLine_ < 0 || elapsed - lastLine_ >= (terminal_ ? settings_.inPlaceEvery : settings_.lineEvery);
    // Written to a file, a line also comes with every tenth of the batch done.
    const bool step = !terminal_ && done > lastDone_ && (done - lastDone_) * 10 >= total_;
    if (!due && !step) return;
    lastLine_ = elapsed;
    lastDone_ = done;
    const double left = done > 0 ? elapsed / done * (total_ - done) : -1;
    const std::string line = Line(program_, done, running, total_, left);
    write_(terminal_ ? "\r" + line + "\033[K" : line + "\n");
    inPlaceShown_ = terminal_;
}

void ReplicationProgress::Finish() {
    if (inPlaceShown_) write_("\n");
    inPlaceShown_ = false;
}

std::string ReplicationProgress::Line(const std::string& program, int done, int running, int total,
                                      double secondsLeft) {
    std::string line = program + ": replications " + std::to_string(done) + " of " + std::to_string(total) +
                       " done, " + std::to_string(running) + " running";
    if (secondsLeft >= 0 && done < total) line += ", about " + FormatFixed(secondsLeft, 0) + " s left";
    return line;
}

} // namespace orvek
