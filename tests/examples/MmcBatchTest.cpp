// mmc-batch as a program: its output and exit codes.

#include "mmc/ErlangC.h"
#include "mmc/MmcProgram.h"
#include "programs/BatchCommandLine.h"

#include "../support/SanitizerNotes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace mmc::testing {
namespace {

// An exitCode of -1 means the program could not be run or did not exit normally; a real exit code
// is 0 to 255, so the two cannot be confused.
struct Output {
    int exitCode;
    std::string text; // standard output and error
};

// The program's path is quoted against spaces, while the arguments are left for the shell to
// split. Error output is merged into standard output because the pipe carries only the latter.
Output RunBatch(const std::string& arguments) {
    const std::string command = std::string("'") + MMC_BATCH + "' " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // Null means that no pipe or process could be made. A missing program gets past this point and
    // shows as the shell's exit code 127.
    if (!pipe) return {-1, "cannot run " + command};
    Output output{0, {}};
    char buffer[4096];
    // Reads until fread returns 0, at end of output. The pipe must be drained before pclose, or a
    // program with much to say could fail while still writing.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.text.append(buffer, n);
    // pclose waits for the program and returns a wait status, not the exit code itself, hence the
    // macros below.
    const int status = ::pclose(pipe);
    // Sanitizer notes share the merged output and would upset the checks on exact text and the
    // JSON parsing.
    output.text = orvek::testing::WithoutSanitizerNotes(output.text);
    output.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

TEST(MmcBatchTest, PrintsItsResultsBesideTheExactValues) {
    const Output out = RunBatch("--until 5000 --servers 2 --arrival-rate 1 --service-rate 1");
    ASSERT_EQ(out.exitCode, 0) << out.text;
    for (const char* label : {"Mean waiting time", "Mean queue length", "Utilisation", "Customers served"})
        EXPECT_NE(out.text.find(label), std::string::npos) << label << " in\n" << out.text;
    // The exact wait of this queue is 1/3 and its utilisation 1/2.
    EXPECT_NE(out.text.find("0.333333"), std::string::npos) << out.text;
    // One arrival per time unit against two servers of rate 1 gives 1 / (2 x 1) = 0.5.
    EXPECT_NE(out.text.find("0.500000"), std::string::npos) << out.text;

    // The same queue again, now with the --name=value form of the options and JSON output.
    const Output json =
        RunBatch("--until=5000 --servers=2 --arrival-rate=1 --service-rate=1 --replication=3 --json");
    ASSERT_EQ(json.exitCode, 0) << json.text;
    // One object on one line, its members in their order, every double at full precision and
    // whole numbers as such.
    ASSERT_EQ(json.text.find('\n'), json.text.size() - 1) << json.text;
    // The comma belongs to the pattern: it shows that 5000 is written without a decimal part.
    EXPECT_NE(json.text.find("\"until\":5000,"), std::string::npos) << json.text;
    // ordered_json keeps the members as they were written; the plain json type would sort them and
    // hide a wrong order.
    const auto results = nlohmann::ordered_json::parse(json.text);
    std::vector<std::string> keys;
    for (const auto& member : results.items())
        keys.push_back(member.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"replication", "servers", "arrivalRate", "serviceRate", "until", "meanWait",
                                        "meanQueueLength", "utilisation", "customersServed", "run"}));
    EXPECT_EQ(results.at("servers"), 2);
    EXPECT_EQ(results.at("replication"), 3);
    // Allows only a few units in the last place, so a value printed with six decimals, 0.333333,
    // would fail.
    EXPECT_DOUBLE_EQ(results.at("meanWait").at("erlangC").get<double>(), 1.0 / 3);
    EXPECT_DOUBLE_EQ(results.at("utilisation").at("erlangC").get<double>(), 0.5);
    EXPECT_GT(results.at("meanWait").at("simulated").get<double>(), 0);
    // About 1 x 5000 customers are expected with a standard deviation near 71, so 4000 leaves
    // ample room for chance.
    EXPECT_GT(results.at("customersServed").get<std::int64_t>(), 4000);
}

TEST(MmcBatchTest, ABatchOfTheLastReplicationsIsMadeOfTheirOwnRuns) {
    const std::string model = "--until 2000 --servers 2 --arrival-rate 1.5 --service-rate 1";
    // Four replications from 2147483643 end at 2147483646, the highest number the program accepts.
    // Two jobs share them, so the result must not depend on which job runs which.
    const Output batch = RunBatch(model + " --replications 4 --first 2147483643 --jobs 2 --quiet --json");
    ASSERT_EQ(batch.exitCode, 0) << batch.text;
    const auto report = nlohmann::ordered_json::parse(batch.text);
    EXPECT_EQ(report["numbers"], nlohmann::ordered_json::parse("[2147483643, 2147483644, 2147483645, 2147483646]"));
    // r ends at 2147483647, the largest 32-bit int, so the last increment just fits. A bound one
    // higher would overflow.
    for (int r = 2147483643; r <= 2147483646; ++r) {
        const Output alone = RunBatch(model + " --json --replication " + std::to_string(r));
        ASSERT_EQ(alone.exitCode, 0) << alone.text;
        // The whole summary is compared, not only its means. Subtracting the first number turns a
        // replication into its index: 2147483645 is at 2.
        EXPECT_EQ(report["summaries"][r - 2147483643], nlohmann::ordered_json::parse(alone.text)) << r;
    }
    // The exact values are the same in every replication: their interval is a point.
    const auto& wait = report["statistics"]["meanWait"];
    EXPECT_EQ(wait["erlangC"]["half_width"], 0.0);
    // The simulated waits do differ between replications, so a zero width here would mean that the
    // same run was repeated.
    EXPECT_GT(wait["simulated"]["half_width"].get<double>(), 0.0);

    // A warm-up leaves out the customers served before it.
    const Output warm = RunBatch(model + " --json --warmup 1000");
    ASSERT_EQ(warm.exitCode, 0) << warm.text;
    const auto served = nlohmann::ordered_json::parse(warm.text)["customersServed"].get<double>();
    // Only the 1000 time units after the warm-up count: 1500 customers, give or take 5 x 38.7,
    // about 194. Counting from time 0 would give about 3000 and fail.
    EXPECT_NEAR(served, 1.5 * 1000, 5 * std::sqrt(1.5 * 1000));
}

TEST(MmcBatchTest, RefusesBadParametersWithExitCodeTwo) {
    // Each error is a part of the expected message, searched for in the output. Values just past a
    // limit, 0 and 1001 servers or replication 2147483647, pin the limits down.
    const struct {
        const char* arguments;
        const char* error;
    } cases[] = {
        {"--servers 2 --arrival-rate 2", "must be below servers x service rate"},
        {"--servers 0", "the number of servers must be 1 to 1000, not 0"},
        {"--servers 1001", "the number of servers must be 1 to 1000, not 1001"},
        {"--servers 2.5", "--servers needs a whole number, not \"2.5\""},
        {"--service-rate -1", "the service rate must be a positive number"},
        {"--arrival-rate nan", "--arrival-rate needs a number, not \"nan\""},
        {"--replication 2147483647", "--replication needs a whole number from 0 to 2147483646, not \"2147483647\""},
        {"--until -1", "--until needs a time of 0 or more, not \"-1\""},
        {"--until", "--until needs a value"},
        {"--queues 2", "unknown argument \"--queues\""},
    };
    for (const auto& c : cases) {
        const Output out = RunBatch(c.arguments);
        EXPECT_EQ(out.exitCode, 2) << c.arguments << "\n" << out.text;
        // The message must name the program, as well as give the reason checked below.
        EXPECT_NE(out.text.find(std::string("mmc-batch: ")), std::string::npos) << out.text;
        EXPECT_NE(out.text.find(c.error), std::string::npos) << c.arguments << "\n" << out.text;
    }
    // Asking for help is no error: exit code 0, unlike the refusals above.
    const Output help = RunBatch("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.text.find("--replications N"), std::string::npos) << help.text;
}

// The options as mmc-batch reads them: the model's parameters, and the command.
struct MmcCommand {
    MmcParameters parameters;
    // Empty when the parser refused the arguments; the reason is then in the caller's error
    // string.
    std::optional<orvek::BatchCommand> command;
    // Explicit, so that it serves in conditions and in EXPECT_TRUE but does not turn into a number
    // by accident.
    explicit operator bool() const { return command.has_value(); }
    // Does not check for an empty command, so test for success first, as the ASSERT_TRUE lines
    // below do.
    const orvek::BatchCommand* operator->() const { return &*command; }
};
// Runs the parser in this process, without starting mmc-batch, which makes a long list of cases
// cheap and gives access to the parsed values.
MmcCommand ParseMmcOptions(const std::vector<std::string>& arguments, std::string& error) {
    MmcCommand read;
    read.command = orvek::ParseBatchCommandLine(MmcBatchProgram(read.parameters), arguments, error);
    return read;
}

// The options as mmc-batch reads them: the model's, and those of replications.
TEST(MmcOptionsTest, AcceptsTheDocumentedOptionsInBothFormsAndRefusesTheRest) {
    // The limits are tried from both sides. Replication numbers start at 0, so 2147483647
    // replications end at 2147483646 and pass, while ten from 2147483640 would end at 2147483640 +
    // 10 - 1 = 2147483649 and are refused.
    const struct {
        std::vector<std::string> arguments;
        const char* error; // nullptr: accepted
    } cases[] = {
        {{}, nullptr},
        {{"--until", "5000", "--servers=2", "--arrival-rate", "1", "--service-rate=1", "--json"}, nullptr},
        {{"--quiet"}, nullptr},
        {{"--replication", "2147483646"}, nullptr},
        {{"--replication=0"}, nullptr},
        {{"--replication", "-1"}, "--replication needs a whole number from 0 to 2147483646, not \"-1\""},
        {{"--replications", "1000000", "--jobs", "2", "--warmup", "100"}, nullptr},
        {{"--replications", "2147483647"}, nullptr},
        {{"--replications", "2147483648"},
         "--replications needs a whole number from 1 to 2147483647, not \"2147483648\""},
        {{"--until", "1e9", "--arrival-rate", "2.9", "--replication", "5"}, nullptr}, // no cap on a run's draws
        {{"--replications", "10", "--first", "2147483640"},
         "--first 2147483640 and --replications 10 reach replication 2147483649, beyond the model's last, "
         "2147483646"},
        {{"--first", "1"}, "--first can only be used with --replications"},
        {{"--jobs", "1"}, "--jobs can only be used with --replications"},
        {{"--replications", "2", "--replication", "1"}, "--replication cannot be used with --replications"},
        {{"--aggregate", "-", "--json", "--quiet"}, nullptr},
        {{"--aggregate", "-", "--servers", "2"},
         "--aggregate cannot be used with --servers: it combines finished replications and runs nothing "
         "(only "
         "--json and --quiet go with it)"},
        {{"--aggregate", "-", "--replication", "2"},
         "--aggregate cannot be used with --replication: it combines finished replications and runs nothing "
         "(only --json and --quiet go with it)"},
        {{"--until", "50", "--warmup", "50"}, "--warmup needs a time below the stop time 50, not 50"},
        {{"--warmup=x"}, "--warmup needs a time of 0 or more, not \"x\""},
        {{"--servers"}, "--servers needs a value"},
        {{"--json=yes"}, "--json takes no value"},
        {{"--queues=2"}, "unknown argument \"--queues=2\""},
        {{"extra"}, "unknown argument \"extra\""},
    };
    for (const auto& c : cases) {
        // Fresh for every case, so a message left by an earlier one cannot satisfy the comparison.
        std::string error;
        const auto options = ParseMmcOptions(c.arguments, error);
        if (c.error) {
            EXPECT_FALSE(options) << c.error;
            // The whole message must match here, while the tests that run the program look for a
            // part of it.
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_TRUE(options) << error;
        }
    }

    std::string error;
    // Beyond being accepted, the values must arrive in the right fields.
    const auto options = ParseMmcOptions({"--replication", "42", "--warmup", "10"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->run.Streams(), 42); // the model's streams follow the option
    EXPECT_EQ(options->experiment.replication, 42);
    EXPECT_EQ(options->run.warmup, 10);
    const auto batch =
        ParseMmcOptions({"--replications", "8", "--first", "4", "--jobs", "2", "--quiet"}, error);
    ASSERT_TRUE(batch) << error;
    EXPECT_EQ(batch->experiment.replications, 8);
    EXPECT_EQ(batch->experiment.first, 4);
    EXPECT_EQ(batch->experiment.jobs, 2);
    EXPECT_TRUE(batch->quiet);
    // Without --replication the streams stay at 0; --first 4 sets where the batch begins and does
    // not change them.
    EXPECT_EQ(batch->run.Streams(), 0);
}

} // namespace
} // namespace mmc::testing
