// The headless program: its command line, its summary, and whole runs of the executable.

#include "model/HalvoBatchProgram.h"
#include "programs/BatchCommandLine.h"
#include "programs/ModelRun.h"
#include "programs/BatchProgress.h"
#include "model/BatchSummary.h"

#include "BatchRunner.h"
#include "../support/LateFifoWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halvo::testing {
namespace {

using orvek::BatchProgress;
using orvek::SafeFileName;

// halvo-batch's command line as the program reads it.
std::optional<orvek::BatchCommand> ParseBatchOptions(const std::vector<std::string>& arguments, std::string& error) {
    return orvek::ParseBatchCommandLine(HalvoBatchProgram(), arguments, error);
}

struct OptionsCase {
    std::vector<std::string> arguments;
    const char* error; // nullptr: accepted
};

TEST(BatchOptionsTest, AcceptsTheDocumentedArgumentsAndRejectsEverythingElse) {
    const OptionsCase cases[] = {
        {{}, nullptr},
        {{"--until", "250.5", "--trace", "-", "--csv-dir", "out", "--json"}, nullptr},
        {{"--help"}, nullptr},
        {{"--quiet", "--until", "10"}, nullptr},
        {{"--until"}, "--until needs a value"},
        {{"--until", "soon"}, "--until needs a time of 0 or more, not \"soon\""},
        {{"--until", "-5"}, "--until needs a time of 0 or more, not \"-5\""},
        {{"--until", "nan"}, "--until needs a time of 0 or more, not \"nan\""},
        {{"--until", "-inf"}, "--until needs a time of 0 or more, not \"-inf\""},
        {{"--until", "12x"}, "--until needs a time of 0 or more, not \"12x\""},
        // Times the clock can never reach, and times it reaches only by steps far coarser than
        // the model's holds, would run for ever.
        {{"--until", "inf"}, "--until needs a time below 1.7E307 (the time of no event), not \"inf\""},
        {{"--until", "1e400"}, "--until needs a time below 1.7E307 (the time of no event), not \"1e400\""},
        {{"--until", "1e308"}, "--until needs a time below 1.7E307 (the time of no event), not \"1e308\""},
        {{"--until", "1.7e307"},
         "--until needs a time below 1.7E307 (the time of no event), not \"1.7e307\""},
        {{"--until", "1e16"},
         "--until needs a time of at most 1E15, not \"1e16\": beyond it the clock cannot advance "
         "reliably by the model's smallest steps"},
        {{"--until", "1.0000001e15"},
         "--until needs a time of at most 1E15, not \"1.0000001e15\": beyond it the clock cannot advance "
         "reliably by the model's smallest steps"},
        {{"--until", "1e15"}, nullptr},
        {{"--until", "0"}, nullptr},
        {{"--trace"}, "--trace needs a value"},
        {{"--trace", ""}, "--trace needs a file name or -"},
        {{"--csv-dir", ""}, "--csv-dir needs a folder"},
        {{"--verbose"}, "unknown argument \"--verbose\""},
        {{"--until", "10", "stray"}, "unknown argument \"stray\""},
        {{"--server", "  "}, "--server needs a host name or address"},
        {{"--json=1"}, "--json takes no value"},
        {{"--quiet=no"}, "--quiet takes no value"},
        // Both forms of a value, and the last of an option given twice.
        {{"--until=250.5", "--trace=-"}, nullptr},
        {{"--until=soon"}, "--until needs a time of 0 or more, not \"soon\""},
        {{"--until="}, "--until needs a value"},
        {{"--until", "soon", "--until", "5"}, nullptr},

        // Replications: a batch of them, one alone, or the combination of their summaries.
        {{"--replications", "30", "--first", "970", "--jobs", "256"}, nullptr},
        {{"--replications", "1000"}, nullptr},
        {{"--replications=5", "--first=0", "--jobs=1", "--warmup=50", "--json", "--quiet"}, nullptr},
        {{"--replications"}, "--replications needs a value"},
        {{"--replications", "0"}, "--replications needs a whole number from 1 to 1000, not \"0\""},
        {{"--replications", "1001"}, "--replications needs a whole number from 1 to 1000, not \"1001\""},
        {{"--replications", "2.5"}, "--replications needs a whole number from 1 to 1000, not \"2.5\""},
        {{"--replications", "99999999999"},
         "--replications needs a whole number from 1 to 1000, not \"99999999999\""},
        {{"--replications", "10", "--first", "-1"}, "--first needs a whole number from 0 to 999, not \"-1\""},
        {{"--replications", "10", "--first", "991"},
         "--first 991 and --replications 10 reach replication 1000, beyond the model's last, 999"},
        {{"--replications", "10", "--first", "990"}, nullptr},
        {{"--replications", "10", "--jobs", "0"}, "--jobs needs a whole number from 1 to 256, not \"0\""},
        {{"--replications", "10", "--jobs", "257"}, "--jobs needs a whole number from 1 to 256, not \"257\""},
        {{"--replications", "10", "--jobs", "x"}, "--jobs needs a whole number from 1 to 256, not \"x\""},
        {{"--first", "3"}, "--first can only be used with --replications"},
        {{"--first", "0"}, "--first can only be used with --replications"},
        {{"--jobs", "4"}, "--jobs can only be used with --replications"},
        {{"--replications", "3", "--trace", "-"},
         "--trace cannot be used with --replications: it is for one run"},
        {{"--replications", "3", "--csv-dir", "out"},
         "--csv-dir cannot be used with --replications: it is for one run"},
        {{"--replications", "3", "--server", "localhost"},
         "--server cannot be used with --replications: it is for one run"},
        {{"--replication", "0", "--json"}, nullptr},
        {{"--replication", "999", "--trace", "-", "--csv-dir", "out"}, nullptr},
        {{"--replication", "1000"}, "--replication needs a whole number from 0 to 999, not \"1000\""},
        {{"--replication", "-1"}, "--replication needs a whole number from 0 to 999, not \"-1\""},
        {{"--replication", "2", "--replications", "3"}, "--replication cannot be used with --replications"},
        // Counter-based streams lift the caps on replications and on their length, wherever
        // --streams stands.
        {{"--streams", "counter", "--replication", "1000", "--until", "1e7"}, nullptr},
        {{"--replication", "2147483646", "--streams=counter"}, nullptr},
        {{"--replications", "1000000", "--first", "5", "--streams", "counter"}, nullptr},
        {{"--streams", "counter", "--replication", "2147483647"},
         "--replication needs a whole number from 0 to 2147483646, not \"2147483647\""},
        {{"--streams", "seeded", "--replication", "1000"},
         "--replication needs a whole number from 0 to 999, not \"1000\""},
        {{"--streams", "counter", "--streams", "seeded", "--replication", "1000"},
         "--replication needs a whole number from 0 to 999, not \"1000\""},
        {{"--replication", "5", "--until", "2e6"},
         "--until needs a time of at most 1E6 with --replication or --replications: a longer run could draw into "
         "the next replication's random numbers"},
        {{"--streams", "philox"}, "--streams needs seeded or counter, not \"philox\""},
        {{"--aggregate", "a.json", "-", "b.json", "--json", "--quiet"}, nullptr},
        {{"--aggregate"}, "--aggregate needs a value"},
        {{"--aggregate", ""}, "--aggregate needs file names or -, not \"\""},
        {{"--aggregate", "--json", "a.json"}, "--aggregate needs file names or -, not \"--json\""},
        {{"--aggregate", "./--json"}, nullptr},
        {{"--aggregate", "a.json", "--until", "10"},
         "--aggregate cannot be used with --until: it combines finished replications and runs nothing (only "
         "--json and --quiet go with it)"},
        {{"--replications", "3", "--aggregate", "a.json"},
         "--aggregate cannot be used with --replications: it combines finished replications and runs nothing "
         "(only --json and --quiet go with it)"},
        {{"--aggregate", "a.json", "--warmup", "0"},
         "--aggregate cannot be used with --warmup: it combines finished replications and runs nothing (only "
         "--json and --quiet go with it)"},

        // The warm-up is a time before the end of the run.
        {{"--warmup", "0"}, nullptr},
        {{"--until", "100", "--warmup", "99.5"}, nullptr},
        {{"--until", "100", "--warmup", "100"}, "--warmup needs a time below the stop time 100, not 100"},
        {{"--warmup", "2e5"}, "--warmup needs a time below the stop time 100000, not 200000"},
        {{"--warmup", "-1"}, "--warmup needs a time of 0 or more, not \"-1\""},
        {{"--warmup", "nan"}, "--warmup needs a time of 0 or more, not \"nan\""},
        {{"--warmup", "inf"}, "--warmup needs a time of 0 or more, not \"inf\""},
        {{"--warmup", "1e400"}, "--warmup needs a time of 0 or more, not \"1e400\""},
        {{"--warmup", "soon"}, "--warmup needs a time of 0 or more, not \"soon\""},
    };
    for (const OptionsCase& c : cases) {
        std::string error;
        const auto options = ParseBatchOptions(c.arguments, error);
        if (c.error) {
            EXPECT_FALSE(options) << c.error;
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_TRUE(options) << error;
        }
    }
    std::string error;
    const auto options = ParseBatchOptions({"--until", "250.5", "--trace", "t.txt", "--json"}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->run.until, 250.5);
    EXPECT_EQ(options->traceFile, "t.txt");
    EXPECT_TRUE(options->json);
    EXPECT_EQ(ParseBatchOptions({}, error)->run.until, 100000);
}

TEST(BatchOptionsTest, ReadsTheReplicationOptionsIntoTheirFields) {
    std::string error;
    const auto batch = ParseBatchOptions(
        {"--replications", "20", "--first", "5", "--jobs", "3", "--warmup", "12.5", "--until", "500"}, error);
    ASSERT_TRUE(batch) << error;
    EXPECT_EQ(batch->experiment.replications, 20);
    EXPECT_EQ(batch->experiment.first, 5);
    EXPECT_EQ(batch->experiment.jobs, 3);
    EXPECT_EQ(batch->experiment.warmup, 12.5);
    EXPECT_FALSE(batch->experiment.replication);

    const auto plain = ParseBatchOptions({}, error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->experiment.replications, 0);
    EXPECT_EQ(plain->experiment.jobs, 0);
    EXPECT_FALSE(plain->experiment.replication);
    EXPECT_TRUE(plain->experiment.aggregate.empty());

    const auto one = ParseBatchOptions({"--replication=7"}, error);
    ASSERT_TRUE(one) << error;
    EXPECT_EQ(one->experiment.replication, 7);

    // Files follow --aggregate until the next option; "-" is standard input.
    const auto files =
        ParseBatchOptions({"--aggregate", "a.json", "-", "--json", "--aggregate", "b.json"}, error);
    ASSERT_TRUE(files) << error;
    EXPECT_EQ(files->experiment.aggregate, (std::vector<std::string>{"a.json", "-", "b.json"}));
    EXPECT_TRUE(files->json);
}

TEST(BatchOptionsTest, TheUsageShowsEveryOption) {
    const std::string usage = orvek::BatchUsage(HalvoBatchProgram());
    for (const char* option : {"--until T", "--trace FILE", "--csv-dir DIR", "--json", "--quiet",
                               "--server HOST", "--streams S", "--replications N", "--first R", "--jobs J",
                               "--replication r", "--aggregate FILE...", "--warmup T", "--help"})
        EXPECT_NE(usage.find("\n  " + std::string(option)), std::string::npos) << option << " in\n" << usage;
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 90u) << line;
}

// The names of a JSON object's members, in their order.
std::vector<std::string> KeysOf(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& member : object.items())
        keys.push_back(member.key());
    return keys;
}

TEST(BatchSummaryTest, CollectionTitlesBecomeSafeFileNames) {
    EXPECT_EQ(SafeFileName("Waitingtime ships arriving left"), "Waitingtime ships arriving left");
    EXPECT_EQ(SafeFileName("../etc/passwd"), "_.._etc_passwd");
    EXPECT_EQ(SafeFileName("a/b\\c:d*"), "a_b_c_d_");
    EXPECT_EQ(SafeFileName(""), "_");
}

TEST(BatchProgramTest, RunsTheModelAndWritesTheSummaryTheTraceAndTheCsvFiles) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "halvo-batch-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string output;
    ASSERT_EQ(
        RunBatch("--until 98 --json --csv-dir " + dir.string() + " --trace " + (dir / "run.trace").string(),
                 output),
        0);
    // One JSON object on one line; a whole number as one ("98", not "98.0").
    EXPECT_EQ(output.rfind("{\"clock\":98,\"activations\":", 0), 0u) << output;
    ASSERT_EQ(output.find('\n'), output.size() - 1) << output;
    const auto summary = nlohmann::ordered_json::parse(output);
    EXPECT_EQ(KeysOf(summary), (std::vector<std::string>{"clock", "activations", "queues", "collections", "run"}));
    const auto& queues = summary.at("queues");
    ASSERT_EQ(queues.size(), 3u) << output;
    EXPECT_EQ(KeysOf(queues[0]),
              (std::vector<std::string>{"name", "length", "avg_length", "max_length", "total_passed",
                                        "direct", "avg_wait", "max_wait"}));
    EXPECT_EQ(queues[0].at("name"), "Lock");
    EXPECT_EQ(queues[0].at("length"), 0);
    const auto& collections = summary.at("collections");
    ASSERT_FALSE(collections.empty()) << output;
    EXPECT_EQ(KeysOf(collections[0]),
              (std::vector<std::string>{"title", "count", "mean", "std", "q95", "max"}));
    const auto passing = std::find_if(collections.begin(), collections.end(),
                                      [](const auto& c) { return c.at("title") == "Passing time"; });
    ASSERT_NE(passing, collections.end()) << output;
    EXPECT_EQ(passing->at("count"), 5);
    EXPECT_EQ(passing->at("mean").get<double>(), 22.346269325196506); // every digit that tells it

    std::ifstream csv(dir / "Passing time.csv");
    std::stringstream text;
    text << csv.rdbuf();
    EXPECT_EQ(text.str().substr(0, 16), "X,Passing time\r\n") << text.str();

    std::ifstream trace(dir / "run.trace");
    std::string first;
    std::getline(trace, first);
    EXPECT_EQ(first, "        0.00 Lock created");
    std::filesystem::remove_all(dir);
}

TEST(BatchProgramTest, BadArgumentsAndUnwritableFilesGiveTheirExitCodes) {
    std::string output;
    EXPECT_EQ(RunBatch("--until never", output), 2);
    EXPECT_EQ(RunBatch("--help", output), 0);
    EXPECT_NE(output.find("Usage: halvo-batch"), std::string::npos);
    EXPECT_EQ(RunBatch("--until 10 --trace /nonexistent-folder/trace.txt", output), 1);
    EXPECT_EQ(RunBatch("--until 10 --csv-dir /nonexistent-folder", output), 1);
}

// A fresh folder for one whole-program test; what a test locked is opened again to remove it.
class BatchFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::path(::testing::TempDir()) / ("halvo-batch-files-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        for (const auto& path : locked_)
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(dir_);
    }
    // A new folder `name` with only `permissions`.
    std::filesystem::path LockedFolder(const std::string& name, std::filesystem::perms permissions) {
        const auto path = dir_ / name;
        std::filesystem::create_directory(path);
        std::filesystem::permissions(path, permissions);
        locked_.push_back(path);
        return path;
    }

    std::filesystem::path dir_;
    std::vector<std::filesystem::path> locked_;
    std::string output, errors;
};

// Permissions do not stop the superuser, so the folders they close are tried only without it.
bool PermissionsApply() {
    return ::geteuid() != 0;
}

TEST_F(BatchFilesTest, CsvFoldersThatCannotBeUsedAreRefusedWithOneMessage) {
    std::filesystem::create_directory_symlink(dir_ / "loop", dir_ / "loop");
    std::ofstream(dir_ / "file.txt") << "not a folder\n";
    std::vector<std::filesystem::path> folders = {
        dir_ / "loop",                // a symbolic link to itself
        dir_ / "loop" / "inner",      // a path through it
        dir_ / std::string(300, 'n'), // a name longer than a file system allows
        dir_ / "missing",             // and the ones refused from the beginning
        dir_ / "file.txt",
    };
    if (PermissionsApply()) folders.push_back(LockedFolder("closed", std::filesystem::perms::none) / "inner");
    for (const auto& folder : folders) {
        EXPECT_EQ(RunBatch("--until 10 --csv-dir '" + folder.string() + "'", output, &errors), 1) << folder;
        EXPECT_NE(errors.find("halvo-batch: cannot write CSV files to " + folder.string() + ": "),
                  std::string::npos)
            << errors;
        EXPECT_EQ(output, "") << folder;
    }
}

TEST(BatchProgramTest, ASummaryThatCannotBeWrittenIsAnError) {
    std::string output, errors;
    for (const std::string redirection : {">/dev/full", ">&-"}) {
        EXPECT_EQ(RunBatch("--until 10 " + redirection, output, &errors), 1) << redirection;
        EXPECT_NE(errors.find("halvo-batch: cannot write the summary to standard output: "),
                  std::string::npos)
            << redirection << ": " << errors;
    }
}

TEST_F(BatchFilesTest, ARefusedRunLeavesTheTraceFileAloneAndARunThatStartsReplacesIt) {
    const auto trace = dir_ / "old.trace";
    std::ofstream(trace) << "the last run's trace\n";
    EXPECT_EQ(RunBatch("--until 10 --trace " + trace.string() + " --csv-dir " + (dir_ / "missing").string(),
                       output),
              1);
    EXPECT_EQ(ReadFile(trace), "the last run's trace\n");

    EXPECT_EQ(RunBatch("--until 10 --trace " + trace.string(), output), 0);
    EXPECT_EQ(ReadFile(trace).rfind("        0.00 Lock created\n", 0), 0u);
    EXPECT_EQ(ReadFile(trace).find("the last run's trace"), std::string::npos);

    EXPECT_EQ(RunBatch("--help", output), 0);
    EXPECT_NE(output.find("replaced"), std::string::npos) << output;
}

TEST_F(BatchFilesTest, ACsvFolderThatCannotBeWrittenIsRefusedBeforeTheRun) {
    std::vector<std::filesystem::path> folders = {"/proc"}; // no one can create files there
    if (PermissionsApply())
        folders.push_back(LockedFolder("read-only", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_exec));
    for (const auto& folder : folders) {
        EXPECT_EQ(RunBatch("--until 10 --csv-dir " + folder.string(), output, &errors), 1) << folder;
        EXPECT_EQ(output, "") << folder << ": the run should not have begun";
        EXPECT_NE(errors.find("halvo-batch: cannot write CSV files to " + folder.string() + ": "),
                  std::string::npos)
            << errors;
    }
}

TEST(BatchProgramTest, ATraceFileThatFailsDuringTheRunIsNamedWithTheReason) {
    std::string output, errors;
    EXPECT_EQ(RunBatch("--until 1000 --trace /dev/full", output, &errors), 1);
    EXPECT_NE(errors.find("/dev/full: " + std::string(std::strerror(ENOSPC))), std::string::npos) << errors;
}

// A disk that fills up during the run, made by a limit on the size of any file the program
// writes: the file that outgrows it is named with the reason and the exit code is 1; the
// other files are put in place, the last run's file under that name is kept whole.
TEST_F(BatchFilesTest, ACsvFileThatFailsDuringTheRunIsNamedAndKeepsTheLastRunsFile) {
    const std::string passing = (dir_ / "Passing time.csv").string();
    const std::string left = (dir_ / "Waitingtime ships arriving left.csv").string();
    std::ofstream(passing) << "the last run's\n";
    std::ofstream(left) << "the last run's\n";
    const auto summary = dir_ / "summary.txt", errorFile = dir_ / "errors.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As a shell leaves it: the program itself sees to it that a write past the limit
        // fails with EFBIG rather than killing it without a word.
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{512 * 1024, 512 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::dup2(::open(summary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        // The passing times take about 780 KB, the waiting times on each side about 380 KB.
        // Quiet: under the sanitizers on a busy machine the run can outlast the progress line's 5 s.
        ::execl(HALVO_BATCH, HALVO_BATCH, "--until", "1e6", "--quiet", "--csv-dir", dir_.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(WithoutSanitizerNotes(ReadFile(errorFile)),
              "halvo-batch: Error writing file " + passing + ": " + std::strerror(EFBIG) + "\n");
    EXPECT_NE(ReadFile(summary).find("Passing time"), std::string::npos);
    EXPECT_EQ(ReadFile(passing), "the last run's\n");
    EXPECT_EQ(ReadFile(left).rfind("X,Waitingtime ships arriving left\r\n0.0,0.0\r\n", 0), 0u);
    EXPECT_GT(ReadFile(left).size(), 300000u);
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) // no temporary file left
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// The targets are checked before the run: a CSV file that would replace a folder, and a
// trace file that is also a CSV file (the CSV file would replace it at the end).
TEST_F(BatchFilesTest, TargetsThatCannotBothBeWrittenAreRefusedBeforeTheRun) {
    const std::string passing = (dir_ / "Passing time.csv").string();
    struct TargetCase {
        std::string arguments;
        std::string told;
    };
    const std::vector<TargetCase> cases = {
        {"--csv-dir " + dir_.string() + " --trace '" + (dir_ / "." / "Passing time.csv").string() + "'",
         "halvo-batch: cannot write the trace file " + (dir_ / "." / "Passing time.csv").string() +
             ": it is also the CSV file of Passing time\n"},
        {"--csv-dir " + dir_.string() + " --trace - >'" + passing + "'",
         "halvo-batch: cannot write the trace to standard output: it is also the CSV file of Passing time\n"},
        {"--csv-dir " + dir_.string(),
         "halvo-batch: Error writing file " + passing + ": " + std::strerror(EISDIR) + "\n"},
    };
    for (const TargetCase& c : cases) {
        std::filesystem::remove_all(passing);
        if (&c == &cases.back()) std::filesystem::create_directory(passing);
        EXPECT_EQ(RunBatch("--until 1000 --quiet " + c.arguments, output, &errors), 1) << c.arguments;
        EXPECT_EQ(output, "") << c.arguments << ": the run should not have begun";
        EXPECT_EQ(WithoutSanitizerNotes(errors), c.told);
    }
}

// What a report reads is bounded and typed: a folder, a device that never ends, a pipe
// without a writer are each refused by name with exit code 1, never an abort (a small address
// space stands for a machine without the memory to read on).
TEST_F(BatchFilesTest, AggregationRefusesWhatIsNoFileOfSummariesByName) {
    struct InputCase {
        std::string arguments;
        std::string told;
        bool smallMemory;
    };
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    const std::vector<InputCase> cases = {
        {"--aggregate " + dir_.string(), dir_.string() + ": " + std::strerror(EISDIR), false},
        {"--aggregate . ", ".: " + std::string(std::strerror(EISDIR)), false},
        {"--aggregate " + (dir_ / "fifo").string(), (dir_ / "fifo").string() + ": not a regular file", false},
        {"--aggregate /dev/zero", "/dev/zero: not a regular file", true},
        {"--aggregate - </dev/zero", "standard input: larger than 64 MiB, not a file of summaries", true},
    };
    for (const InputCase& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
        if (c.smallMemory) continue; // the sanitizer reserves far more address space
#endif
        const orvek::testing::LateFifoWriter unblock((dir_ / "fifo").string());
        const std::string limit = c.smallMemory ? "ulimit -v 400000; " : "";
        EXPECT_EQ(RunCommand("cd " + dir_.string() + " && " + limit + HALVO_BATCH + " " + c.arguments, output,
                             &errors),
                  1)
            << c.arguments << ": " << errors;
        EXPECT_EQ(output, "") << c.arguments;
        EXPECT_EQ(WithoutSanitizerNotes(errors), "halvo-batch: cannot read " + c.told + "\n");
    }
}

// Waits until the run has begun (the trace has lines), then half a second more.
void WaitForTheRun(const std::filesystem::path& trace) {
    for (int i = 0; i < 1000; ++i) {
        std::error_code error;
        if (std::filesystem::file_size(trace, error) > 0 && !error) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

TEST_F(BatchFilesTest, TheFirstSignalEndsTheRunCleanlyWithItsExitCodeAndASecondOneAtOnce) {
    struct SignalCase {
        int signal;
        int exitCode;
    };
    const auto summary = dir_ / "summary.txt";
    const auto trace = dir_ / "run.trace";
    const auto csv = dir_ / "csv";
    for (const SignalCase c : {SignalCase{SIGINT, 130}, SignalCase{SIGTERM, 143}, SignalCase{SIGHUP, 129}}) {
        std::filesystem::remove_all(csv);
        std::filesystem::create_directory(csv);
        std::filesystem::remove(trace);
        const pid_t child =
            StartBatch({"--until", "1e12", "--trace", trace.string(), "--csv-dir", csv.string()}, summary);
        ASSERT_GT(child, 0);
        WaitForTheRun(trace);
        ::kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << c.signal << " killed it";
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        EXPECT_NE(ReadFile(summary).find("Passing time"), std::string::npos) << ReadFile(summary);
        // The summary says that its run was cut short.
        EXPECT_NE(ReadFile(summary).find("\nThe run was stopped by a signal at "), std::string::npos)
            << ReadFile(summary);
        EXPECT_TRUE(std::filesystem::exists(csv / "Passing time.csv")) << c.signal;
        const std::string lines = ReadFile(trace);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), '\n') << c.signal;
    }

    // Linux delivers the lower-numbered pending signal first: SIGINT asks for the clean end,
    // SIGTERM then finds the default disposition back and ends the program at once.
    const pid_t child = StartBatch({"--until", "1e12", "--trace", trace.string()}, summary);
    ASSERT_GT(child, 0);
    WaitForTheRun(trace);
    ::kill(child, SIGINT);
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// A run's CSV files have no name until they are put in place, so that a run that is killed
// leaves nothing behind: by a signal that cannot be caught, or by a reader of its trace
// that stopped reading.
TEST_F(BatchFilesTest, AKilledRunLeavesNoTemporaryFile) {
    const auto csv = dir_ / "csv";
    const auto trace = dir_ / "run.trace";
    const auto killed = [&] {
        const pid_t child =
            StartBatch({"--until", "1e12", "--quiet", "--trace", trace.string(), "--csv-dir", csv.string()},
                       dir_ / "summary.txt");
        ASSERT_GT(child, 0);
        WaitForTheRun(trace);
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    };
    const auto headOfTrace = [&] {
        RunCommand(std::string(HALVO_BATCH) + " --until 1e6 --csv-dir " + csv.string() +
                       " --trace - | head -1",
                   output);
        EXPECT_EQ(output, "        0.00 Lock created\n");
    };
    for (const auto& [how, run] :
         {std::pair<const char*, std::function<void()>>{"SIGKILL", killed}, {"| head -1", headOfTrace}}) {
        std::filesystem::remove_all(csv);
        std::filesystem::create_directory(csv);
        run();
        for (const auto& entry : std::filesystem::directory_iterator(csv))
            EXPECT_NE(entry.path().filename().string().front(), '.') << how << " left " << entry.path();
    }
}

// A trace file whose folder is removed during the run has lost what it got: the run says so
// and ends with exit code 1, as for any trace that could not be written.
TEST_F(BatchFilesTest, ATraceFileRemovedDuringTheRunIsAnError) {
    const auto folder = dir_ / "traces";
    std::filesystem::create_directory(folder);
    const auto trace = folder / "run.trace";
    const auto errorFile = dir_ / "errors.txt";
    const pid_t child = StartBatch({"--until", "1e12", "--quiet", "--trace", trace.string()},
                                   dir_ / "summary.txt", errorFile);
    ASSERT_GT(child, 0);
    WaitForTheRun(trace);
    std::filesystem::remove_all(folder);
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(WithoutSanitizerNotes(ReadFile(errorFile)), "halvo-batch: cannot write the trace file " +
                                                              trace.string() + ": " + std::strerror(ENOENT) +
                                                              "\n");
}

// The progress line with a clock the test moves: silent at first, then in place on a
// terminal or one line a minute elsewhere, ended cleanly.
TEST(BatchProgressTest, StaysSilentAtFirstThenShowsTheTimeReachedAtItsPace) {
    struct Look {
        double wall;  // seconds after the start
        double clock; // simulated time reached then; the events run at 1000 a second
    };
    struct Case {
        bool terminal;
        std::vector<Look> looks;
        std::vector<std::string> written;
    };
    const std::string at6 = "halvo-batch: time 600.00 of 1000.00 (60%), 1000 events/s, about 4 s left";
    const std::string at66 = "halvo-batch: time 660.00 of 1000.00 (66%), 1000 events/s, about 3 s left";
    const Case cases[] = {
        {false, {{1, 100}, {4.9, 490}}, {}},                      // a short run says nothing
        {false, {{6, 600}, {6.5, 650}, {30, 700}}, {at6 + "\n"}}, // then once a minute
        {false,
         {{6, 600}, {66, 750}},
         {at6 + "\n", "halvo-batch: time 750.00 of 1000.00 (75%), 1000 events/s, about 22 s left\n"}},
        {true, {{6, 600}, {6.2, 620}, {6.6, 660}}, {"\r" + at6 + "\033[K", "\r" + at66 + "\033[K", "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.terminal ? "terminal, " : "") + std::to_string(c.looks.size()) + " looks");
        double now = 0;
        std::vector<std::string> written;
        BatchProgress progress(
            "halvo-batch", 1000, c.terminal, [&](const std::string& text) { written.push_back(text); }, [&] { return now; },
            BatchProgress::Settings{});
        for (const Look& look : c.looks) {
            now = look.wall;
            // The wall clock is read once per CallsPerLook updates.
            for (std::uint64_t i = 0; i < BatchProgress::CallsPerLook; ++i)
                progress.Update(look.clock, static_cast<std::uint64_t>(1000 * look.wall));
        }
        progress.Finish();
        EXPECT_EQ(written, c.written);
    }
}

} // namespace
} // namespace halvo::testing
