/*
 * Checks a reader that cuts a text into fields at "!!" and converts each one on request. A read
 * takes the next field, trims it, moves past its separator and sets or clears the error flag;
 * Current, Rest and Error then describe that last read. Most tests walk a table of rows, and those
 * that cover several operations look them up by name in one shared list. The reader keeps a
 * position, so the order of calls within a test matters, and most tests make a fresh reader for
 * each row.
 */
#include <orvek/library/MsgString.h>

#include <orvek/kernel/Kernel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvek::testing {
namespace {

// Every operation with its result widened, so that one table covers them all.
using Get = std::function<double(TMsgString&)>;
// The name both labels failures and serves as the key for Op. A double holds every 32-bit integer
// and every float exactly, so widening the results loses nothing in the comparisons.
struct Operation {
    const char* name;
    Get get;
};
// The list is built on the first call and lives until the process ends, which is what lets Op hand
// out references into it.
const std::vector<Operation>& Operations() {
    static const std::vector<Operation> all = {
        {"GetBoolean", [](TMsgString& r) { return r.GetBoolean() ? 1.0 : 0.0; }},
        {"GetSmallInt", [](TMsgString& r) { return r.GetSmallInt(); }},
        {"GetLongInt", [](TMsgString& r) { return r.GetLongInt(); }},
        {"GetByte", [](TMsgString& r) { return r.GetByte(); }},
        {"GetWord", [](TMsgString& r) { return r.GetWord(); }},
        {"GetInteger", [](TMsgString& r) { return r.GetInteger(); }},
        {"GetCardinal", [](TMsgString& r) { return r.GetCardinal(); }},
        {"GetReal", [](TMsgString& r) { return r.GetReal(); }},
        {"GetDouble", [](TMsgString& r) { return r.GetDouble(); }},
        {"GetSingle", [](TMsgString& r) { return r.GetSingle(); }},
        {"GetString", [](TMsgString& r) { return r.GetString().empty() ? 0.0 : 1.0; }},
    };
    return all;
}
// A linear search by content. A misspelt name in a table throws and fails the test, instead of
// skipping the row unnoticed.
const Get& Op(const std::string& name) {
    for (const Operation& op : Operations())
        if (name == op.name) return op.get;
    throw std::invalid_argument(name);
}

TEST(MsgString, ReadsTypedFieldsInOrderThenOnlyEmptyFields) {
    // The blanks and the line end lie outside the fields' values: they must be gone before
    // conversion, or "3.5\r\n" would not be a number.
    TMsgString reader(" 12 !! yes !!3.5\r\n");
    EXPECT_EQ(reader.GetInteger(), 12);
    EXPECT_FALSE(reader.Error());
    EXPECT_TRUE(reader.GetBoolean());
    EXPECT_EQ(reader.Current(), "yes");
    EXPECT_EQ(reader.GetDouble(), 3.5);
    EXPECT_FALSE(reader.Error());
    EXPECT_EQ(reader.Rest(), "");
    // Past the end: an empty field for every operation, an error for those that want a number.
    for (const Operation& op : Operations()) {
        EXPECT_EQ(op.get(reader), 0.0) << op.name;
        EXPECT_EQ(reader.Current(), "") << op.name;
        // The names are turned into strings first because == on two const char pointers would
        // compare addresses, not text.
        const bool number = std::string(op.name) != "GetBoolean" && std::string(op.name) != "GetString";
        EXPECT_EQ(reader.Error(), number) << op.name;
    }
}

// Entry i of both vectors describes the state after read i. The loop runs over fields and indexes
// rests with the same i, so both need the same length.
struct FieldsCase {
    const char* text;
    std::vector<std::string> fields; // Current after each GetString
    std::vector<std::string> rests;  // Rest after each GetString
};

TEST(MsgString, CutsFieldsAtTheFirstSeparatorAndTrimsEach) {
    // In "a!!!b" the separator is found at index 1, so the third mark belongs to the next field.
    // In "a !! !! b" Rest keeps the blank before " !! b": a field is trimmed when it is read,
    // while only the outer ends of the whole text are trimmed beforehand.
    const FieldsCase cases[] = {
        {"a ! b", {"a ! b", ""}, {"", ""}}, // no separator: one field
        {" \t a!!b \r\n", {"a", "b"}, {"b", ""}},
        {"a!!!b", {"a", "!b"}, {"!b", ""}},
        {"a !! !! b", {"a", "", "b"}, {" !! b", " b", ""}},
        {"!!!!", {"", "", "", ""}, {"!!", "", "", ""}},
        {"x!!", {"x", ""}, {"", ""}}, // the trimmed text ends with the separator
        {"a\tb!!\x01 c \x02", {"a\tb", "c"}, {"\x01 c", ""}},
        {"", {"", ""}, {"", ""}},
    };
    for (const FieldsCase& c : cases) {
        TMsgString reader(c.text);
        // Most rows read once more than there are fields, to show that reading past the end gives
        // empty fields without an error.
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(reader.GetString(), c.fields[i]) << c.text << " field " << i;
            EXPECT_EQ(reader.Current(), c.fields[i]) << c.text << " field " << i;
            EXPECT_EQ(reader.Rest(), c.rests[i]) << c.text << " field " << i;
            EXPECT_FALSE(reader.Error());
        }
    }
}

// A refused field reads as 0, so only the error flag tells "abc" from a real "0".
struct IntegerCase {
    const char* field;
    std::int32_t value;
    bool error;
};

TEST(MsgString, IntegerIsASignAndDecimalDigitsWithin32Bits) {
    // The limit is on the value, not on the number of digits: the row with many leading zeros is
    // still 2147483647. The row 4294967296 is 2^32, which would wrap to a plausible 0 in 32 bits,
    // so its error flag is the part that counts.
    const IntegerCase cases[] = {
        {"0", 0, false},
        {"-0", 0, false},
        {"+17", 17, false},
        {"007", 7, false},
        {" -42 ", -42, false},
        {"2147483647", 2147483647, false},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), false},
        {"00000000000000000000002147483647", 2147483647, false},
        {"2147483648", 0, true},
        {"-2147483649", 0, true},
        {"4294967296", 0, true},
        {"99999999999999999999999", 0, true},
        {"", 0, true},
        {"+", 0, true},
        {"-", 0, true},
        {"+-5", 0, true},
        {"--5", 0, true},
        {"1.0", 0, true},
        {"1e3", 0, true},
        {"12a", 0, true},
        {"1 2", 0, true},
        {"0x10", 0, true},
        {"$10", 0, true},
        {"- 5", 0, true},
    };
    for (const char* name : {"GetInteger", "GetLongInt"})
        for (const IntegerCase& c : cases) {
            // The second field shows where the reader stopped. A conversion that gave up halfway
            // through "12a" would leave something other than "next" in Rest.
            TMsgString reader(std::string(c.field) + "!!next");
            EXPECT_EQ(Op(name)(reader), c.value) << name << " " << c.field;
            EXPECT_EQ(reader.Error(), c.error) << name << " " << c.field;
            EXPECT_EQ(reader.Rest(), "next") << name << " " << c.field; // one field, even when bad
        }
}

// The value is a double so that one column can hold the bounds of signed and unsigned types alike.
struct RangeCase {
    const char* operation;
    const char* field;
    double value;
    bool error;
};

TEST(MsgString, NarrowIntegersKeepTheirRangeAtBothBounds) {
    // Each bound is paired with its neighbour just outside: 255 is a Byte and 256 is not. An
    // out-of-range value gives 0 with an error; it is neither wrapped nor clipped to the bound.
    const RangeCase cases[] = {
        {"GetSmallInt", "-32768", -32768, false},
        {"GetSmallInt", "32767", 32767, false},
        {"GetSmallInt", "-32769", 0, true},
        {"GetSmallInt", "32768", 0, true},
        {"GetByte", "0", 0, false},
        {"GetByte", "255", 255, false},
        {"GetByte", "-1", 0, true},
        {"GetByte", "256", 0, true},
        {"GetWord", "0", 0, false},
        {"GetWord", "65535", 65535, false},
        {"GetWord", "-1", 0, true},
        {"GetWord", "65536", 0, true},
        {"GetCardinal", "0", 0, false},
        {"GetCardinal", "2147483647", 2147483647, false},
        {"GetCardinal", "-1", 0, true},
        {"GetCardinal", "2147483648", 0, true}, // read as an Integer first
        {"GetCardinal", "4294967295", 0, true},
        {"GetByte", "abc", 0, true},
        {"GetWord", "", 0, true},
    };
    for (const RangeCase& c : cases) {
        TMsgString reader(c.field);
        EXPECT_EQ(Op(c.operation)(reader), c.value) << c.operation << " " << c.field;
        EXPECT_EQ(reader.Error(), c.error) << c.operation << " " << c.field;
    }
}

TEST(MsgString, EveryOperationClearsTheErrorOfTheOneBefore) {
    for (const Operation& op : Operations()) {
        // 256 is one too many for a Byte, which raises the error. The next field, "1", suits every
        // operation: it is a number, a true Boolean and a non-empty string, so each one must
        // answer 1.0.
        TMsgString reader("256!!1");
        EXPECT_EQ(reader.GetByte(), 0);
        EXPECT_TRUE(reader.Error());
        EXPECT_EQ(op.get(reader), 1.0) << op.name;
        EXPECT_FALSE(reader.Error()) << op.name;
    }
}

TEST(MsgString, BooleanLooksAtTheFirstCharacterOnly) {
    // "10" is true because of its 1, and "-1" is false because of its sign. " Yes" shows that
    // trimming comes before the look at the first character. A text that is neither a yes nor a no
    // is simply false, not an error.
    const std::pair<const char*, bool> cases[] = {
        {"1", true},    {"T", true},  {"Y", true},   {"t", true},   {"y", true},  {"true", true},
        {" Yes", true}, {"10", true}, {"0", false},  {"F", false},  {"n", false}, {"", false},
        {"2", false},   {"x", false}, {"-1", false}, {"on", false},
    };
    for (const auto& [field, value] : cases) {
        TMsgString reader(std::string("bad!!") + field);
        reader.GetInteger(); // an error before does not stay
        EXPECT_EQ(reader.GetBoolean(), value) << field;
        EXPECT_FALSE(reader.Error()) << field;
    }
}

// Expected values are compared exactly, without a tolerance, so each must be the very double that
// the operation's result widens to.
struct NumberCase {
    const char* operation;
    const char* field;
    double value;
    bool error;
};

TEST(MsgString, NumbersAreFiniteAndFitTheirType) {
    // Widening the largest float to double is exact, so it can be compared with the result of
    // GetSingle.
    const double floatMax = std::numeric_limits<float>::max();
    // The expected value for "0.1" goes through float because the nearest float and the nearest
    // double to 0.1 differ. GetReal accepts 1.7E38 and refuses 1.7000001E38, although a float
    // could hold both. Words such as "inf" and "nan" are errors for all three operations.
    const NumberCase cases[] = {
        {"GetDouble", "3.5", 3.5, false},
        {"GetDouble", " -0.25 ", -0.25, false},
        {"GetDouble", "+2.5", 2.5, false},
        {"GetDouble", "1e3", 1000, false},
        {"GetDouble", "1.7E308", 1.7E308, false},
        {"GetDouble", "7", 7, false},
        {"GetDouble", "", 0, true},
        {"GetDouble", "1,5", 0, true},
        {"GetDouble", "abc", 0, true},
        {"GetDouble", "1.5x", 0, true},
        {"GetDouble", "+-5", 0, true},
        {"GetDouble", "1e400", 0, true},
        {"GetDouble", "inf", 0, true},
        {"GetDouble", "-INF", 0, true},
        {"GetDouble", "nan", 0, true},
        {"GetDouble", "0x10", 0, true},
        {"GetReal", "1.7E38", 1.7E38, false},
        {"GetReal", "-1.7E38", -1.7E38, false},
        {"GetReal", "1.7000001E38", 0, true},
        {"GetReal", "-3E38", 0, true},
        {"GetReal", "nan", 0, true},
        {"GetReal", "12.25", 12.25, false},
        {"GetSingle", "3.5", 3.5, false},
        {"GetSingle", "0.1", static_cast<float>(0.1), false},
        {"GetSingle", "3.4028234663852886E38", floatMax, false},
        {"GetSingle", "-3.4028234663852886E38", -floatMax, false},
        {"GetSingle", "3.4028236E38", 0, true},
        {"GetSingle", "-1E39", 0, true},
        {"GetSingle", "1E308", 0, true},
        {"GetSingle", "inf", 0, true},
        {"GetSingle", "nan", 0, true},
        {"GetSingle", "", 0, true},
    };
    for (const NumberCase& c : cases) {
        TMsgString reader(c.field);
        EXPECT_EQ(Op(c.operation)(reader), c.value) << c.operation << " " << c.field;
        EXPECT_EQ(reader.Error(), c.error) << c.operation << " " << c.field;
    }
}

TEST(MsgString, NumbersUseTheDecimalSeparatorOfTheKernel) {
    // The kernel has to be alive during the reads, since the separator comes from it. With a comma
    // in force, "3.5" is no longer a number.
    const Kernel kernel(',');
    TMsgString reader("3,5!!3.5!!-1,25E2!!0,5!!2,5!!7");
    EXPECT_EQ(reader.GetDouble(), 3.5);
    EXPECT_FALSE(reader.Error());
    EXPECT_EQ(reader.GetDouble(), 0.0);
    EXPECT_TRUE(reader.Error());
    // The comma works together with an exponent: -1,25 x 100 is -125.
    EXPECT_EQ(reader.GetReal(), -125.0);
    EXPECT_EQ(reader.GetSingle(), 0.5f);
    // The whole field "2,5" is used up although it fails, so the next read finds the 7.
    EXPECT_EQ(reader.GetInteger(), 0); // an integer has no separator
    EXPECT_TRUE(reader.Error());
    EXPECT_EQ(reader.GetInteger(), 7);
    EXPECT_FALSE(reader.Error());
}

} // namespace
} // namespace orvek::testing
