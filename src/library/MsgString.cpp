/*
 * Reads a message text field by field, the fields being separated by "!!". The getters consume one
 * field per call, so they must be called in the order in which the fields stand. TakeField
 * advances the position, keeps the trimmed field and clears the error flag; the parsing helpers
 * then set the flag and return 0 when the field does not fit. The flag thus tells only about the
 * last field read.
 */
#include <orvek/library/MsgString.h>

#include <orvek/kernel/TextFormat.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace orvek {
namespace {

constexpr std::string_view Separator = "!!";
constexpr double RealLimit = 1.7E38;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

TMsgString::TMsgString(std::string_view text) : text_(Trimmed(std::string(text))) {}

// With "12!!ab" the separator is found at 2, so the field is "12" and position_ becomes 4. The
// last field moves position_ to the end of the text.
void TMsgString::TakeField() {
    const std::string_view rest = Rest();
    const std::size_t at = rest.find(Separator);
    if (at == std::string_view::npos) {
        current_ = Trimmed(std::string(rest));
        position_ = text_.size();
    } else {
        current_ = Trimmed(std::string(rest.substr(0, at)));
        position_ += at + Separator.size();
    }
    error_ = false;
}

std::int32_t TMsgString::IntegerField() {
    std::string_view digits = current_;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    bool wellFormed = !digits.empty();
    for (char c : digits)
        wellFormed = wellFormed && IsDigit(c);
    std::uint32_t magnitude = 0;
    if (wellFormed) {
        const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        wellFormed = failure == std::errc() && end == digits.data() + digits.size();
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is an error.
    const std::uint32_t limit = negative ? 2147483648u : 2147483647u;
    if (!wellFormed || magnitude > limit) {
        error_ = true;
        return 0;
    }
    // Negated in 64 bits, since a magnitude of 2147483648 does not fit in 32 signed bits.
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
}

double TMsgString::NumberField() {
    double value = 0;
    if (!ParseNumber(current_, value) || !std::isfinite(value)) {
        error_ = true;
        return 0;
    }
    return value;
}

// Out of range gives 0 and the error flag, not a truncated value: GetByte on "300" returns 0, not
// 44.
template <class T> T TMsgString::InRange(std::int32_t value, std::int32_t low, std::int32_t high) {
    if (error_ || value < low || value > high) {
        error_ = true;
        return 0;
    }
    return static_cast<T>(value);
}

bool TMsgString::GetBoolean() {
    TakeField();
    // Only the first character counts, so "yes", "True" and "10" are true; anything else, an empty
    // field included, is false without an error.
    return !current_.empty() && std::string_view("1TYty").find(current_.front()) != std::string_view::npos;
}

std::int32_t TMsgString::GetInteger() {
    TakeField();
    return IntegerField();
}

std::int32_t TMsgString::GetLongInt() {
    return GetInteger();
}

std::int16_t TMsgString::GetSmallInt() {
    return InRange<std::int16_t>(GetInteger(), std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::int16_t>::max());
}

std::uint8_t TMsgString::GetByte() {
    return InRange<std::uint8_t>(GetInteger(), 0, std::numeric_limits<std::uint8_t>::max());
}

std::uint16_t TMsgString::GetWord() {
    return InRange<std::uint16_t>(GetInteger(), 0, std::numeric_limits<std::uint16_t>::max());
}

std::uint32_t TMsgString::GetCardinal() {
    // The field is read as a signed integer first, so the upper bound is 2147483647.
    return InRange<std::uint32_t>(GetInteger(), 0, std::numeric_limits<std::int32_t>::max());
}

double TMsgString::GetDouble() {
    TakeField();
    return NumberField();
}

double TMsgString::GetReal() {
    const double value = GetDouble();
    if (error_ || value < -RealLimit || value > RealLimit) {
        error_ = true;
        return 0;
    }
    return value;
}

float TMsgString::GetSingle() {
    const double value = GetDouble();
    // Narrowing a double beyond the float range is undefined, so it is checked first.
    if (error_ || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        error_ = true;
        return 0;
    }
    return static_cast<float>(value);
}

std::string TMsgString::GetString() {
    TakeField();
    return current_;
}

} // namespace orvek
