/*
 * Turns the counts of a batch into a progress line, leaving the pace and the writing to the
 * ProgressLine it owns.
 */
#include "programs/ReplicationProgress.h"

#include <orvek/kernel/TextFormat.h>


namespace orvek {
ReplicationProgress::ReplicationProgress(std::string program, int total, bool terminal,
                                         std::function<void(const std::string&)> write, Clock now,
                                         Settings settings)
    : program_(std::move(program)), total_(total),
      line_(terminal, std::move(write), std::move(now),
            {settings.firstAfter, settings.inPlaceEvery, settings.lineEvery}) {}

ReplicationProgress::ReplicationProgress(std::string program, int total, bool terminal,
                                         std::function<void(const std::string&)> write)
    : ReplicationProgress(std::move(program), total, terminal, std::move(write), ProgressLine::SteadySeconds,
                          Settings{}) {}

// The tenth is counted from the last line shown: of 25 replications, 2 more are not enough (20 <
// 25), 3 are (30 >= 25).
void ReplicationProgress::Update(int done, int running) {
    // Written to a file, a line also comes with every tenth of the batch done.
    const double elapsed = line_.Due(done > lastDone_ && (done - lastDone_) * 10 >= total_);
    if (elapsed < 0) return;
    // Moved only when a line is shown, so progress made between lines adds up towards the next
    // tenth.
    lastDone_ = done;
    // With 12 of 100 done after 13 s, 13 / 12 * 88 gives about 95 s. With none done there is no
    // rate yet, and -1 makes Line leave the time out.
    const double left = done > 0 ? elapsed / done * (total_ - done) : -1;
    line_.Show(Line(program_, done, running, total_, left));
}

void ReplicationProgress::Finish() {
    line_.Finish();
}

std::string ReplicationProgress::Line(const std::string& program, int done, int running, int total,
                                      double secondsLeft) {
    std::string line = program + ": replications " + std::to_string(done) + " of " + std::to_string(total) +
                       " done, " + std::to_string(running) + " running";
    if (secondsLeft >= 0 && done < total) line += ", about " + FormatFixed(secondsLeft, 0) + " s left";
    return line;
}

} // namespace orvek
