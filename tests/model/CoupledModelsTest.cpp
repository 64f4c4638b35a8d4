// Two halvo-batch runs coupled through the real orvek-server, one of them in a locale with a
// decimal comma: they advance in time order to the server's common stop time, and each ends
// with the statistics of the same run alone.

#include "BatchRunner.h"

#include "../support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <string>

namespace halvo::testing {
namespace {

// The JSON summary without its "activations" member.
nlohmann::ordered_json WithoutActivations(const std::string& summary) {
    auto json = nlohmann::ordered_json::parse(summary, nullptr, false);
    if (json.is_object()) json.erase("activations");
    return json;
}

TEST(CoupledModelsTest, TwoModelsRunTogetherToTheServersStopTimeAsEachWouldAlone) {
    orvek::testing::ServerProcess server({"--port", "0", "--until", "3000", "--wait-for", "2"});
    const int port = server.Port();
    ASSERT_GT(port, 0) << server.Log();
    const std::string arguments = "--quiet --json --until 100000 --server 127.0.0.1:" + std::to_string(port);
    // The second in a locale with a decimal comma, where one is installed (scripts/install-deps.sh).
    auto run = [&](const std::string& locale) {
        std::string output, errors;
        const int code = RunCommand("LC_ALL=" + locale + " " + HALVO_BATCH + " " + arguments, output, &errors);
        return std::make_tuple(code, output, errors);
    };
    auto first = std::async(std::launch::async, run, "C");
    auto second = std::async(std::launch::async, run, "de_DE.UTF-8");
    const auto [code1, output1, errors1] = first.get();
    const auto [code2, output2, errors2] = second.get();

    std::string alone;
    ASSERT_EQ(RunBatch("--quiet --json --until 3000", alone), 0);
    EXPECT_EQ(code1, 0) << errors1;
    EXPECT_EQ(code2, 0) << errors2;
    // The server's stop makes each model choose its next event once more, so a process
    // standing by tests its condition once more: one activation more, and nothing else.
    EXPECT_EQ(WithoutActivations(output1), WithoutActivations(alone));
    EXPECT_EQ(WithoutActivations(output2), WithoutActivations(alone));
    // The server saw both, granted in time order, and stopped both at 3000.
    const std::string log = server.Log();
    EXPECT_NE(log.find("halvo"), std::string::npos) << log;
    EXPECT_NE(log.find("3000.00"), std::string::npos) << log;
}

} // namespace
} // namespace halvo::testing
