// The coordinating server's command line.

#include "orvek-server/ServerOptions.h"

#include <gtest/gtest.h>

namespace orvek::testing {
namespace {

using server::ParseServerOptions;
using server::ServerOptions;

TEST(ServerOptions, DefaultsNeedNoConfiguration) {
    std::string error;
    const auto options = ParseServerOptions({}, error);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->Port, 52623);
    EXPECT_EQ(options->Host, "127.0.0.1");
    EXPECT_FALSE(options->Coordinator.Until.has_value());
    EXPECT_EQ(options->Coordinator.WaitFor, 0);
    EXPECT_FALSE(options->Quiet);
}

TEST(ServerOptions, ReadsEveryOption) {
    std::string error;
    const auto options = ParseServerOptions(
        {"--port", "0", "--host", "0.0.0.0", "--until", "1000.5", "--wait-for", "2", "--quiet"}, error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->Port, 0);
    EXPECT_EQ(options->Host, "0.0.0.0");
    EXPECT_EQ(options->Coordinator.Until, 1000.5);
    EXPECT_EQ(options->Coordinator.WaitFor, 2);
    EXPECT_TRUE(options->Quiet);
    const auto ipv6 = ParseServerOptions({"--host", "::1", "--until", "1e15"}, error);
    ASSERT_TRUE(ipv6.has_value()) << error;
    EXPECT_EQ(ipv6->Host, "::1");
}

TEST(ServerOptions, RefusesWhatItCannotUse) {
    const std::vector<std::vector<std::string>> cases = {
        {"--port"},
        {"--port", "65536"},
        {"--port", "-1"},
        {"--port", "80x"},
        {"--port", ""},
        {"--until", "-1"},
        {"--until", "soon"},
        {"--until", "inf"},
        {"--wait-for", "-2"},
        {"--host", ""},
        {"--listen-everywhere"},
        {"52623"},
        // A host name is no address to listen on (the program would find that out only
        // when it tries, and exit as if it could not listen).
        {"--host", "localhost"},
        {"--host", "127.0.0.1:6000"},
        {"--host", "::1%"},
        // A stop time no model can read back.
        {"--until", "1e16"},
        {"--until", "1e308"},
    };
    for (const auto& arguments : cases) {
        std::string error;
        EXPECT_FALSE(ParseServerOptions(arguments, error).has_value()) << arguments[0];
        EXPECT_FALSE(error.empty()) << arguments[0];
    }
}

} // namespace
} // namespace orvek::testing
