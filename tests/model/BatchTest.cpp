// The headless program: its command line, its summary, and whole runs of the executable.

#include "model/BatchOptions.h"
#include "model/BatchSummary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace halvo::testing {
namespace {

struct OptionsCase {
    std::vector<std::string> arguments;
    const char* error; // nullptr: accepted
};

TEST(BatchOptionsTest, AcceptsTheDocumentedArgumentsAndRejectsEverythingElse) {
    const OptionsCase cases[] = {
        {{}, nullptr},
        {{"--until", "250.5", "--trace", "-", "--csv-dir", "out", "--json"}, nullptr},
        {{"--help"}, nullptr},
        {{"--until"}, "--until needs a value"},
        {{"--until", "soon"}, "--until needs a time of 0 or more, not \"soon\""},
        {{"--until", "-5"}, "--until needs a time of 0 or more, not \"-5\""},
        {{"--until", "inf"}, "--until needs a time of 0 or more, not \"inf\""},
        {{"--until", "12x"}, "--until needs a time of 0 or more, not \"12x\""},
        {{"--trace"}, "--trace needs a value"},
        {{"--trace", ""}, "--trace needs a file name or -"},
        {{"--csv-dir", ""}, "--csv-dir needs a folder"},
        {{"--verbose"}, "unknown argument \"--verbose\""},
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
    EXPECT_EQ(options->until, 250.5);
    EXPECT_EQ(options->traceFile, "t.txt");
    EXPECT_TRUE(options->json);
    EXPECT_EQ(ParseBatchOptions({}, error)->until, 100000);
}

TEST(BatchSummaryTest, CollectionTitlesBecomeSafeFileNames) {
    EXPECT_EQ(SafeFileName("Waitingtime ships arriving left"), "Waitingtime ships arriving left");
    EXPECT_EQ(SafeFileName("../etc/passwd"), "_.._etc_passwd");
    EXPECT_EQ(SafeFileName("a/b\\c:d*"), "a_b_c_d_");
    EXPECT_EQ(SafeFileName(""), "_");
}

// Runs halvo-batch with `arguments`; returns its exit code and standard output.
int RunBatch(const std::string& arguments, std::string& output) {
    const std::string command = std::string(HALVO_BATCH) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    output.clear();
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    EXPECT_EQ(output.rfind("{\"clock\": 98, \"activations\": ", 0), 0u) << output;
    EXPECT_NE(output.find("{\"title\": \"Passing time\", \"count\": 5, \"mean\": 22.34"), std::string::npos)
        << output;
    EXPECT_NE(output.find("{\"name\": \"Lock\", \"length\": 0,"), std::string::npos) << output;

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

} // namespace
} // namespace halvo::testing
