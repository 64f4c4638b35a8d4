// The progress line of a batch, under a clock the test moves.

#include "programs/ReplicationProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvek::testing {
namespace {

struct Fixture {
    double now = 0;
    std::vector<std::string> written;
    ReplicationProgress Make(bool terminal, int total) {
        return ReplicationProgress(
            "halvo-batch", total, terminal, [this](const std::string& text) { written.push_back(text); },
            [this] { return now; }, ReplicationProgress::Settings{});
    }
};

TEST(ReplicationProgressTest, LineSaysDoneRunningAndTimeLeft) {
    EXPECT_EQ(ReplicationProgress::Line("halvo-batch", 12, 2, 100, 95.4),
              "halvo-batch: replications 12 of 100 done, 2 running, about 95 s left");
    EXPECT_EQ(ReplicationProgress::Line("mmc-batch", 0, 2, 10, -1),
              "mmc-batch: replications 0 of 10 done, 2 running");
}

TEST(ReplicationProgressTest, OnATerminalTheLineIsRewrittenInPlaceAfterTheFirstSeconds) {
    Fixture f;
    auto progress = f.Make(true, 10);
    f.now = 1;
    progress.Update(1, 2);
    EXPECT_TRUE(f.written.empty()); // a short batch stays silent
    f.now = 4;
    progress.Update(2, 2);
    f.now = 4.2;
    progress.Update(3, 2); // too soon for another
    f.now = 5;
    progress.Update(4, 2);
    progress.Finish();
    // 4 s for 2 done: 8 s for the 4 still to do; then 5 s for 4: 3.75 s for 6.
    EXPECT_EQ(f.written,
              (std::vector<std::string>{
                  "\rhalvo-batch: replications 2 of 10 done, 2 running, about 16 s left\033[K",
                  "\rhalvo-batch: replications 4 of 10 done, 2 running, about 8 s left\033[K", "\n"}));
}

TEST(ReplicationProgressTest, ElsewhereALineComesEveryMinuteAndEveryTenthDone) {
    Fixture f;
    auto progress = f.Make(false, 100);
    f.now = 3;
    progress.Update(0, 2); // the first line
    f.now = 10;
    progress.Update(9, 2); // less than a tenth more
    f.now = 11;
    progress.Update(10, 2); // a tenth
    f.now = 72;
    progress.Update(11, 2); // a minute after the last line
    progress.Finish();      // no line in place to end
    EXPECT_EQ(f.written, (std::vector<std::string>{
                             "halvo-batch: replications 0 of 100 done, 2 running\n",
                             "halvo-batch: replications 10 of 100 done, 2 running, about 99 s left\n",
                             "halvo-batch: replications 11 of 100 done, 2 running, about 583 s left\n"}));
}

} // namespace
} // namespace orvek::testing
