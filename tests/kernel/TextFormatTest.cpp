#include <orvek/kernel/TextFormat.h>

#include <orvek/kernel/Kernel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace orvek::testing {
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
        {5e16, 2, "50000000000000000.00"},
        {std::nextafter(1E18, 0.0), 2, "999999999999999872.00"},
        {1E18, 2, "1E18"},
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value;
}

// printf's "%.*f" writes the exact binary value rounded; it agrees with FormatFixed wherever the
// digits cut off are not a decimal tie, and after dropping the sign of a zero.
std::string PrintfFixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result = text;
    if (result[0] == '-' && result.find_first_not_of("0.", 1) == std::string::npos) result.erase(0, 1);
    return result;
}

TEST(TextFormat, FixedAgreesWithPrintfOverEveryMagnitudeBelowTheExponentForm) {
    // None of these mantissas ends in a 5, so no cut through their digits is a tie.
    const double mantissas[] = {1, 1.23456789, 10.0 / 3, 9.87654321, 9.99999999};
    for (int power = -3; power <= 17; ++power)
        for (double mantissa : mantissas)
            for (double sign : {1.0, -1.0})
                for (int decimals = 0; decimals <= 2; ++decimals) {
                    const double value = sign * mantissa * std::pow(10.0, power);
                    EXPECT_EQ(FormatFixed(value, decimals), PrintfFixed(value, decimals))
                        << "mantissa " << mantissa << ", power " << power << ", decimals " << decimals;
                }
}

TEST(TextFormat, ClockTextsAreRightAlignedAndGrowWhenTooWide) {
    EXPECT_EQ(ClockText12(12.5), "       12.50");
    EXPECT_EQ(Time10(17.5), "     17.50");
    EXPECT_EQ(ClockText10(0), "      0.00");
    EXPECT_EQ(ClockText12(123456789012.0), "123456789012.00");
}

TEST(TextFormat, DecimalSeparatorAppliesToWritingAndReading) {
    const Kernel kernel; // the separator is the kernel's
    SetDecimalSeparator(',');
    EXPECT_EQ(FormatFixed(3.25, 2), "3,25");
    double value = 0;
    EXPECT_TRUE(ParseNumber(" 3,5 ", value));
    EXPECT_EQ(value, 3.5);
    EXPECT_FALSE(ParseNumber("3.5", value));
    SetDecimalSeparator('.');
    EXPECT_TRUE(ParseNumber("-2.25", value));
    SetDecimalSeparator(',');
    {
        const Kernel nested; // a new kernel begins with '.', and the old one's comes back after it
        EXPECT_EQ(FormatFixed(0.5, 1), "0.5");
    }
    EXPECT_EQ(FormatFixed(0.5, 1), "0,5");
    SetDecimalSeparator('.');
    EXPECT_EQ(value, -2.25);
    for (const char* bad : {"", "  ", "1.5x", "abc", "1..2", "+-5", "++5"})
        EXPECT_FALSE(ParseNumber(bad, value)) << bad;
}

TEST(TextFormat, TrimmedRemovesBlanksAndControlCharacters) {
    EXPECT_EQ(Trimmed("\t  host:1 \r\n"), "host:1");
    EXPECT_EQ(Trimmed(" \n"), "");
}

} // namespace
} // namespace orvek::testing
