// Reads any bytes as the body of a server question with a sequence of Get operations that
// the first byte picks (and, with its top bit, the decimal separator), and checks the rules
// every reader keeps, whatever the text: one field per operation, cut at the first "!!" and
// trimmed; a failed conversion gives 0; a delivered value is the field's value. A broken
// rule stops the run with a trap, so libFuzzer keeps the input.

#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/library/MsgString.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace {

using orvek::TMsgString;

[[noreturn]] void Broken(const std::string& what, const TMsgString& reader) {
    std::fprintf(stderr, "message field reader fuzzer: %s (field \"%s\")\n", what.c_str(),
                 reader.Current().c_str());
    __builtin_trap();
}

void Require(bool rule, const char* what, const TMsgString& reader) {
    if (!rule) Broken(what, reader);
}

// The field as a whole decimal integer: an optional sign, then digits only. Independent of
// the reader's own parsing: strtoll gives the value, the text is checked by hand.
bool DecimalValue(const std::string& field, long long& value) {
    const std::size_t i = (!field.empty() && (field[0] == '+' || field[0] == '-')) ? 1 : 0;
    if (i == field.size()) return false;
    for (std::size_t j = i; j < field.size(); ++j)
        if (field[j] < '0' || field[j] > '9') return false;
    errno = 0;
    value = std::strtoll(field.c_str(), nullptr, 10);
    return errno == 0;
}

// What a correct reader must give for an integer operation with bounds [low, high].
void CheckInteger(const TMsgString& reader, long long result, long long low, long long high) {
    long long expected = 0;
    const bool valid = DecimalValue(reader.Current(), expected) && expected >= low && expected <= high;
    Require(reader.Error() == !valid, "the error flag does not fit the integer field", reader);
    Require(result == (valid ? expected : 0), "the integer is not the field's value", reader);
}

// A sign, up to 15 digits, and optionally the separator with up to 15 digits: a number of
// every floating-point type.
bool PlainDecimal(const std::string& field) {
    std::size_t i = (!field.empty() && (field[0] == '+' || field[0] == '-')) ? 1 : 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < field.size() && field[i] >= '0' && field[i] <= '9')
            ++i;
        return i > from && i - from <= 15;
    };
    if (!digits()) return false;
    if (i == field.size()) return true;
    if (field[i] != orvek::DecimalSeparator()) return false;
    ++i;
    return digits() && i == field.size();
}

// Numbers: a delivered one is finite, within its bounds and the field's value as strtod reads
// it (the fuzzer runs in the C locale, so the separator is turned into a point first).
void CheckNumber(const TMsgString& reader, double result, double bound) {
    if (reader.Error()) {
        Require(result == 0, "a failed number is not 0", reader);
        Require(!PlainDecimal(reader.Current()), "a plain decimal number was not read", reader);
        return;
    }
    Require(std::isfinite(result) && std::fabs(result) <= bound, "a delivered number is out of its range",
            reader);
    std::string text = reader.Current();
    for (char& c : text)
        if (c == orvek::DecimalSeparator()) c = '.';
    Require(!text.empty() && text.find_first_not_of("+-.0123456789eE") == std::string::npos,
            "a number was read from a field that is not one", reader);
    const double plain = std::strtod(text.c_str(), nullptr);
    Require(std::fabs(plain) <= bound, "a number beyond its range was read", reader);
    if (bound == std::numeric_limits<float>::max())
        Require(static_cast<float>(plain) == static_cast<float>(result),
                "the single is not the field's value", reader);
    else
        Require(plain == result, "the number is not the field's value", reader);
}

enum Operation : unsigned {
    opBoolean,
    opSmallInt,
    opLongInt,
    opByte,
    opWord,
    opInteger,
    opCardinal,
    opReal,
    opDouble,
    opSingle,
    opString,
    operationCount,
};

void Apply(TMsgString& reader, unsigned operation) {
    switch (operation) {
    case opBoolean: {
        const bool value = reader.GetBoolean();
        Require(!reader.Error(), "GetBoolean set the error flag", reader);
        const std::string& field = reader.Current();
        Require(value ==
                    (!field.empty() && std::string_view("1TYty").find(field[0]) != std::string_view::npos),
                "GetBoolean does not follow the first character", reader);
        break;
    }
    case opSmallInt:
        CheckInteger(reader, reader.GetSmallInt(), -32768, 32767);
        break;
    case opLongInt:
        CheckInteger(reader, reader.GetLongInt(), INT32_MIN, INT32_MAX);
        break;
    case opByte:
        CheckInteger(reader, reader.GetByte(), 0, 255);
        break;
    case opWord:
        CheckInteger(reader, reader.GetWord(), 0, 65535);
        break;
    case opInteger:
        CheckInteger(reader, reader.GetInteger(), INT32_MIN, INT32_MAX);
        break;
    case opCardinal:
        CheckInteger(reader, reader.GetCardinal(), 0, INT32_MAX);
        break;
    case opReal:
        CheckNumber(reader, reader.GetReal(), 1.7E38);
        break;
    case opDouble:
        CheckNumber(reader, reader.GetDouble(), std::numeric_limits<double>::max());
        break;
    case opSingle:
        CheckNumber(reader, reader.GetSingle(), std::numeric_limits<float>::max());
        break;
    default: {
        const std::string value = reader.GetString();
        Require(!reader.Error(), "GetString set the error flag", reader);
        Require(value == reader.Current(), "GetString is not the field", reader);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    const orvek::Kernel kernel(choice & 0x80 ? ',' : '.');
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string trimmed = orvek::Trimmed(text);

    TMsgString reader(text);
    Require(reader.Rest() == trimmed && reader.Current().empty() && !reader.Error(),
            "a new reader is not at the start", reader);

    // Where Rest begins in the trimmed text: it only moves forward, over one field and its "!!".
    std::size_t position = 0;
    unsigned state = choice;
    int afterEnd = 0;
    while (afterEnd < 3) {
        const std::string_view before = std::string_view(trimmed).substr(position);
        const std::size_t cut = before.find("!!");
        const unsigned operation = state % operationCount;
        state = state * 5 + 3; // a fixed walk through the operations that the first byte starts
        Apply(reader, operation);

        const std::string& field = reader.Current();
        Require(field.find("!!") == std::string::npos, "a field holds the separator", reader);
        Require(field == orvek::Trimmed(field), "a field is not trimmed", reader);
        if (cut == std::string_view::npos) {
            Require(field == orvek::Trimmed(std::string(before)), "the last field is not the rest", reader);
            position = trimmed.size();
        } else {
            Require(field == orvek::Trimmed(std::string(before.substr(0, cut))),
                    "the field is not the text before the first separator", reader);
            position += cut + 2;
        }
        Require(reader.Rest() == std::string_view(trimmed).substr(position),
                "the rest is not the text after the field taken", reader);
        if (before.empty()) {
            Require(field.empty(), "past the end a field is not empty", reader);
            ++afterEnd;
        }
    }
    return 0;
}
