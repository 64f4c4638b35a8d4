// The one-line JSON of the summaries: numbers as the shortest text that reads them back.

#include "programs/JsonLine.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvek::testing {
namespace {

// Each value is written twice, alone and as the single element of an array, so its text must be
// the same at the top level and nested. JSON has no spelling for NaN or the infinities, hence null
// for them.
TEST(JsonLineTest, WritesEveryDoubleAsTheShortestTextThatReadsItBack) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {22.34, "22.34"},
        {98, "98"}, // not "98.0"
        {100000, "1e+05"},
        {-0.0, "-0"},
        {1e-7, "1e-07"},
        {1e300, "1e+300"},
        {0.1 + 0.2, "0.30000000000000004"},
        // Values for which a Grisu2 writer gives a 17th digit.
        {171.369657818796, "171.369657818796"},
        {453.7629299952699, "453.7629299952699"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonLine(c.value), std::string(c.text) + "\n") << c.text;
        EXPECT_EQ(JsonLine(nlohmann::ordered_json::array({c.value})), "[" + std::string(c.text) + "]\n");
    }
}

// ordered_json keeps members as they were inserted, where plain nlohmann::json would sort the
// keys. The expected text also fixes that no spaces are added and that empty containers stay as []
// and {}.
TEST(JsonLineTest, KeepsTheMembersInTheirOrderOnOneLine) {
    const nlohmann::ordered_json summary = {
        {"clock", 98.0},
        {"activations", 23ULL},
        {"queues", nlohmann::ordered_json::array({{{"name", "Lock"}, {"length", 0}, {"avg_wait", 10.8}}})},
        {"collections", nlohmann::ordered_json::array()},
        {"empty", nlohmann::ordered_json::object()},
        {"flag", true},
        {"missing", nullptr},
    };
    EXPECT_EQ(JsonLine(summary),
              "{\"clock\":98,\"activations\":23,\"queues\":[{\"name\":\"Lock\",\"length\":0,"
              "\"avg_wait\":10.8}],\"collections\":[],\"empty\":{},\"flag\":true,"
              "\"missing\":null}\n");
}

TEST(JsonLineTest, EscapesNamesAndReplacesBytesThatAreNotUtf8) {
    // The literals are split before the b because a hex escape takes in the hex digits that follow
    // it, and b is one.
    const nlohmann::ordered_json names = {{"quote \" back \\ tab \t", "bell \x07"},
                                          {"bad", "a\xff"
                                                  "b"}};
    EXPECT_EQ(JsonLine(names), "{\"quote \\\" back \\\\ tab \\t\":\"bell \\u0007\",\"bad\":\"a\xef\xbf\xbd"
                               "b\"}\n");
}

} // namespace
} // namespace orvek::testing
