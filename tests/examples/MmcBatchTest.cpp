// mmc-batch as a program: its output and exit codes.

#include "mmc/ErlangC.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace mmc::testing {
namespace {

struct Output {
    int exitCode;
    std::string text; // standard output and error
};

Output RunBatch(const std::string& arguments) {
    const std::string command = std::string("'") + MMC_BATCH + "' " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, "cannot run " + command};
    Output output{0, {}};
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.text.append(buffer, n);
    const int status = ::pclose(pipe);
    output.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

TEST(MmcBatchTest, PrintsItsResultsBesideTheExactValues) {
    const Output out = RunBatch("--until 5000 --servers 2 --arrival-rate 1 --service-rate 1 --replication 3");
    ASSERT_EQ(out.exitCode, 0) << out.text;
    for (const char* label : {"Mean waiting time", "Mean queue length", "Utilisation", "Customers served"})
        EXPECT_NE(out.text.find(label), std::string::npos) << label << " in\n" << out.text;
    // The exact wait of this queue is 1/3 and its utilisation 1/2.
    EXPECT_NE(out.text.find("0.333333"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("0.500000"), std::string::npos) << out.text;

    const Output json =
        RunBatch("--until=5000 --servers=2 --arrival-rate=1 --service-rate=1 --replication=3 --json");
    ASSERT_EQ(json.exitCode, 0) << json.text;
    EXPECT_NE(json.text.find("\"meanWait\": {\"simulated\": "), std::string::npos) << json.text;
    EXPECT_NE(json.text.find("\"erlangC\": 0.3333333333333333"), std::string::npos) << json.text;
    EXPECT_NE(json.text.find("\"customersServed\": "), std::string::npos) << json.text;
}

TEST(MmcBatchTest, RefusesBadParametersWithExitCodeTwo) {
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
        {"--replication 100", "the replication must be 0 to 99, not 100"},
        {"--until 0", "the run length --until must be positive"},
        {"--until 1e7", "needs more random numbers than a stream holds"},
        {"--until", "--until needs a value"},
        {"--queues 2", "unknown option --queues"},
    };
    for (const auto& c : cases) {
        const Output out = RunBatch(c.arguments);
        EXPECT_EQ(out.exitCode, 2) << c.arguments << "\n" << out.text;
        EXPECT_NE(out.text.find(std::string("mmc-batch: ")), std::string::npos) << out.text;
        EXPECT_NE(out.text.find(c.error), std::string::npos) << c.arguments << "\n" << out.text;
    }
    EXPECT_EQ(RunBatch("--help").exitCode, 0);
}

} // namespace
} // namespace mmc::testing
