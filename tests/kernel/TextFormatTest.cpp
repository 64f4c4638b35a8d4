#include "TextFormat.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

TEST(TextFormat, FixedRoundsHalvesAwayFromZeroAndWritesHugeValuesInExponentForm) {
    const FixedCase cases[] = {
        {0, 2, "0.00"},
        {12.5, 2, "12.50"},
        {0.125, 2, "0.13"},
        {2.675, 2, "2.67"},
        {-0.125, 2, "-0.13"},
        {-0.001, 2, "0.00"},
        {9.995, 2, "9.99"},
        {99.95, 1, "100.0"},
        {0.05, 1, "0.1"},
        {123456.789, 1, "123456.8"},
        {1.7E307, 2, "1.7E307"},
        {-1.7E307, 1, "-1.7E307"},
        {1234567.0, 0, "1234567"},
        {1e-9, 2, "0.00"},
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value;
}

TEST(TextFormat, ClockTextsAreRightAlignedAndGrowWhenTooWide) {
    EXPECT_EQ(ClockText12(12.5), "       12.50");
    EXPECT_EQ(Time10(17.5), "     17.50");
    EXPECT_EQ(ClockText10(0), "      0.00");
    EXPECT_EQ(ClockText12(123456789012.0), "123456789012.00");
}

TEST(TextFormat, DecimalSeparatorAppliesToWritingAndReading) {
    SetDecimalSeparator(',');
    EXPECT_EQ(FormatFixed(3.25, 2), "3,25");
    double value = 0;
    EXPECT_TRUE(ParseNumber(" 3,5 ", value));
    EXPECT_EQ(value, 3.5);
    EXPECT_FALSE(ParseNumber("3.5", value));
    SetDecimalSeparator('.');
    EXPECT_TRUE(ParseNumber("-2.25", value));
    EXPECT_EQ(value, -2.25);
    for (const char* bad : {"", "  ", "1.5x", "abc", "1..2"})
        EXPECT_FALSE(ParseNumber(bad, value)) << bad;
}

TEST(TextFormat, TrimmedRemovesBlanksAndControlCharacters) {
    EXPECT_EQ(Trimmed("\t  host:1 \r\n"), "host:1");
    EXPECT_EQ(Trimmed(" \n"), "");
}

} // namespace
} // namespace orvek
