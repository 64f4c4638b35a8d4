// Replications as child processes: shell commands stand in for a model's program.

#include "programs/ReplicationRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

namespace orvek::testing {
namespace {

// A batch whose replication r runs the shell command `script` with $1 = r.
ReplicationBatch ShellBatch(const std::string& script, std::int32_t first, std::int32_t count,
                            std::int32_t jobs) {
    ReplicationBatch batch;
    batch.program = "/bin/sh";
    // With sh -c, the word after the script becomes $0 and the next one $1, so "replication" only
    // fills the $0 slot and the number reaches the script as $1.
    batch.arguments = [script](std::int32_t r) {
        return std::vector<std::string>{"-c", script, "replication", std::to_string(r)};
    };
    batch.first = first;
    batch.count = count;
    batch.jobs = jobs;
    return batch;
}

// Numbers 5 to 8 sleep 0.4 down to 0.1 seconds, so number 8 ends first while the results must
// still begin with 5. The 200000 bytes exceed a Linux pipe's usual 64 KiB, so output through a
// pipe has to be drained while the child is still writing.
TEST(ReplicationRunnerTest, CollectsEachOutputInTheOrderOfTheNumbers) {
    // The later replications end first; their outputs still come in order, whole.
    ReplicationBatch batch = ShellBatch("sleep 0.$((9 - $1)); printf '{\"replication\": %s}\\n' $1; "
                                        "head -c 200000 /dev/zero | tr '\\0' x",
                                        5, 4, 4);
    int mostRunning = 0;
    batch.progress = [&](int, int running) { mostRunning = std::max(mostRunning, running); };
    const auto runs = RunReplications(batch);
    ASSERT_EQ(runs.size(), 4u);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].replication, 5 + static_cast<int>(i));
        EXPECT_EQ(runs[i].exitCode, 0);
        EXPECT_EQ(runs[i].output.substr(0, runs[i].output.find('\n')),
                  "{\"replication\": " + std::to_string(5 + i) + "}");
        // For number 5 the first line has 18 characters, so its newline is at index 18 and the
        // whole output is 18 + 1 + 200000 bytes.
        EXPECT_EQ(runs[i].output.size(), runs[i].output.find('\n') + 1 + 200000);
    }
    EXPECT_EQ(mostRunning, 4);
}

TEST(ReplicationRunnerTest, RunsNoMoreThanItsJobsAtATime) {
    ReplicationBatch batch = ShellBatch("sleep 0.1", 0, 5, 2);
    int mostRunning = 0;
    int lastDone = 0;
    batch.progress = [&](int done, int running) {
        mostRunning = std::max(mostRunning, running);
        lastDone = done;
    };
    const auto runs = RunReplications(batch);
    // Equality checks both sides: a third child at once would give 3, and running them one by one
    // would give 1.
    EXPECT_EQ(mostRunning, 2);
    EXPECT_EQ(lastDone, 5);
    for (const auto& run : runs)
        EXPECT_EQ(run.exitCode, 0);
}

TEST(ReplicationRunnerTest, AFailureStartsNoMoreAndEndsThoseRunning) {
    // Replication 1 fails at once; 0 would run for a minute, 2 and 3 never start. Should 2
    // start after all, 0 ends at once, so that the slip is seen in a moment.
    const auto marker = std::filesystem::path(::testing::TempDir()) / "replication-runner-started-2";
    // A marker left by an earlier run would end replication 0 at once, and its exit code would
    // then be 0.
    std::filesystem::remove(marker);
    const std::string marked = "'" + marker.string() + "'"; // for the shell
    const auto started = std::chrono::steady_clock::now();
    const auto runs = RunReplications(ShellBatch("[ $1 = 1 ] && exit 7; [ $1 = 2 ] && touch " + marked +
                                                     "; i=0; while [ $1 = 0 ] && [ ! -e " + marked +
                                                     " ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done",
                                                 0, 4, 2));
    std::filesystem::remove(marker);
    // Replication 0 left alone would loop 600 times 0.1 seconds, so staying below 30 seconds shows
    // that it was ended early.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    ASSERT_EQ(runs.size(), 4u);
    // A child ended by a signal is reported the way a shell does it, as 128 plus the signal
    // number.
    EXPECT_EQ(runs[0].exitCode, 128 + SIGTERM);
    EXPECT_TRUE(runs[0].stopped);
    EXPECT_EQ(runs[1].exitCode, 7);
    EXPECT_FALSE(runs[1].stopped);
    // -1 marks a replication that has no exit code because it never ran.
    EXPECT_EQ(runs[2].exitCode, -1);
    EXPECT_EQ(runs[3].exitCode, -1);
    EXPECT_TRUE(runs[3].startError.empty());
}

TEST(ReplicationRunnerTest, AStopRequestEndsTheBatch) {
    // exec puts sleep in the shell's place, so the signal reaches the sleep itself and no
    // grandchild outlives the test.
    ReplicationBatch batch = ShellBatch("exec sleep 60", 0, 3, 2);
    int asked = 0;
    // The first two questions are answered no and the third yes, which leaves room for both jobs
    // to start before the batch is stopped.
    batch.stopRequested = [&] { return ++asked > 2; };
    const auto runs = RunReplications(batch);
    EXPECT_EQ(runs[0].exitCode, 128 + SIGTERM);
    EXPECT_EQ(runs[1].exitCode, 128 + SIGTERM);
    EXPECT_EQ(runs[2].exitCode, -1);
}

TEST(ReplicationRunnerTest, AProgramThatCannotStartIsNamed) {
    ReplicationBatch batch = ShellBatch("", 0, 2, 1);
    batch.program = "/nonexistent/model";
    const auto runs = RunReplications(batch);
    EXPECT_EQ(runs[0].exitCode, -1);
    EXPECT_EQ(runs[0].startError, "No such file or directory");
    // The failed start of the first ends the batch, so the second is not tried and has no error of
    // its own.
    EXPECT_TRUE(runs[1].startError.empty());
}

} // namespace
} // namespace orvek::testing
