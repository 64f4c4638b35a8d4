// How received texts are classified and cut into fields.

#include <orvek/link/ServerMessages.h>

#include <gtest/gtest.h>

#include <string>

namespace orvek::testing {
namespace {

// Checks the text functions that take a server message apart. ClassifyMessage gives a message's
// kind and the length of its keyword, AfterKeyword drops that many characters, and
// SplitAtSeparator cuts what is left at "!!". SplitServerAddress is tested apart from these, on
// host and port texts. The classification and address tests run over tables, and their checks
// print the input so that a failing row can be told.
struct ClassifyCase {
    std::string message;
    int index;
    // Counts the leading "$$" and the closing mark too, so "$$from:" is 7; 0 goes with mkPlain.
    std::size_t keywordLength;
};

TEST(ClassifyMessage, FindsTheHighestKeywordAnywhereInTheMessage) {
    const ClassifyCase cases[] = {
        {"hello there", mkPlain, 0},
        {"", mkPlain, 0},
        {"$$!12!!head!!body", mkReply, 3},
        {"$$?7!!h!!b", mkQuestion, 3},
        {"$$hello:3!!100.00", mkHello, 8},
        {"$$continue:12.50", mkContinue, 11},
        {"$$stop:500.00", mkStop, 7},
        {"$$simtime:3.00", mkSimTime, 10},
        {"$$time:12:00", mkTime, 7},
        {"$$clients:a,b", mkClients, 10},
        {"$$from:1.00!!hi", mkFrom, 7},
        {"$$unknown:what", mkUnknown, 10},
        {"xx$$from:1.00!!hi", mkFrom, 7},                // found after other text
        {"$$hello:1!!0 $$unknown:twice", mkUnknown, 10}, // the higher index wins
        {"$$continue: and $$? in one", mkContinue, 11},  // 4 is tried before 2
        {"$hello:", mkPlain, 0},                         // not a keyword
        {"$$HELLO:1!!0", mkPlain, 0},                    // keywords are case-sensitive
    };
    for (const ClassifyCase& c : cases) {
        const Classification got = ClassifyMessage(c.message);
        EXPECT_EQ(got.Index, c.index) << c.message;
        EXPECT_EQ(got.KeywordLength, c.keywordLength) << c.message;
    }
}

TEST(ClassifyMessage, FieldsAreCutAsIfTheKeywordStoodAtTheStart) {
    const std::string message = "xx$$from:1.00!!hi";
    const Classification c = ClassifyMessage(message);
    // Seven characters are skipped whatever precedes the keyword.
    EXPECT_EQ(AfterKeyword(message, c.KeywordLength), "m:1.00!!hi");
    EXPECT_EQ(AfterKeyword("$$stop:", 7), "");
    // A text shorter than the keyword length gives an empty rest: here 7 characters are to be
    // skipped and only 2 are there.
    EXPECT_EQ(AfterKeyword("$$", 7), "");
}

TEST(SplitAtSeparator, CutsAtTheFirstDoubleExclamationMark) {
    FieldSplit split = SplitAtSeparator("12!!head!!body");
    EXPECT_TRUE(split.Found);
    EXPECT_EQ(split.First, "12");
    // Only the first separator is used up; the later "!!" stays in Rest, so a further split can
    // take the next field.
    EXPECT_EQ(split.Rest, "head!!body");
    split = SplitAtSeparator("no separator");
    EXPECT_FALSE(split.Found);
    EXPECT_EQ(split.First, "no separator");
    EXPECT_EQ(split.Rest, "");
    // The cut is at the leftmost pair: characters 0 and 1 are the separator, and the third mark is
    // left over as text.
    split = SplitAtSeparator("!!!");
    EXPECT_EQ(split.First, "");
    EXPECT_EQ(split.Rest, "!");
}

TEST(SplitServerAddress, TakesAnOptionalPortAfterTheHost) {
    struct Case {
        std::string address;
        bool valid;
        std::string host;
        // Ports 1 and 65535 are the accepted ends of the range; rows without a port expect 52623.
        int port;
    };
    const Case cases[] = {
        {"LocalHost", true, "LocalHost", 52623},
        {"sim.example.org:6000", true, "sim.example.org", 6000},
        {"127.0.0.1:1", true, "127.0.0.1", 1},
        {"host:65535", true, "host", 65535},
        {"::1", true, "::1", 52623}, // a bare IPv6 address has no port
        {"[::1]:7000", true, "::1", 7000},
        {"[fe80::1]", true, "fe80::1", 52623},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:", false, "", 0},
        {"host:12ab", false, "", 0},
        {"host:-5", false, "", 0},
        {":6000", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]x", false, "", 0},
        {"[::1]:", false, "", 0},
    };
    for (const Case& c : cases) {
        // A new endpoint for each row, so that no host or port left from an earlier row can
        // satisfy the checks.
        ServerEndpoint endpoint;
        EXPECT_EQ(SplitServerAddress(c.address, endpoint), c.valid) << c.address;
        // For a refused address only the return value is checked; the empty host and port 0 in
        // those rows are fillers.
        if (!c.valid) continue;
        EXPECT_EQ(endpoint.Host, c.host) << c.address;
        EXPECT_EQ(endpoint.Port, c.port) << c.address;
    }
}

} // namespace
} // namespace orvek::testing
