#include <orvek/kernel/TextFormat.h>

#include "kernel/CurrentKernel.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orvek {
namespace {

// Exponent form for values too large for a fixed-point text: shortest mantissa that
// reads back exactly (at most 15 digits), "E", exponent without sign or leading zeros.
std::string ExponentText(double value) {
    // to_chars, unlike printf, ignores the C locale that the desktop program sets.
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string text(buffer, end);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    int exponent = std::atoi(text.c_str() + e + 1);
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    for (char& c : mantissa)
        if (c == '.') c = DecimalSeparator();
    return mantissa + "E" + std::to_string(exponent);
}

} // namespace

std::string ShortestText(double value) {
    char buffer[64]; // to_chars, unlike printf, ignores the C locale that the desktop program sets
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void SetDecimalSeparator(char newSeparator) {
    if (kernel) kernel->decimalSeparator = newSeparator;
}
char DecimalSeparator() {
    return kernel ? kernel->decimalSeparator : '.';
}

std::string FormatFixed(double value, int decimals) {
    return FormatFixed(value, decimals, DecimalSeparator());
}

std::string FormatFixed(double value, int decimals, char separator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (std::fabs(value) >= 1E18) return ExponentText(value);

    // Take 18 significant decimal digits first and round those half away from zero, so
    // that a value written as 0.125 shows as 0.13 and not as the binary tie's 0.12.
    char digits[40];
    *std::to_chars(digits, digits + sizeof digits - 1, std::fabs(value), std::chars_format::scientific, 17)
         .ptr = 0;
    std::string mantissa;
    for (const char* p = digits; *p && *p != 'e'; ++p)
        if (*p != '.') mantissa += *p;
    const int exponent = std::atoi(std::strchr(digits, 'e') + 1);

    // mantissa holds d0 d1 ... d17 with value = d0.d1d2... x 10^exponent.
    // Keep the digits down to 10^-decimals.
    const int keep = exponent + 1 + decimals; // number of mantissa digits that stay
    // Digits beyond the mantissa's 18 are zeros. With up to two decimals that happens from
    // 1E16 on, where every double is a whole number that 18 digits hold exactly.
    if (keep > static_cast<int>(mantissa.size())) mantissa.resize(static_cast<size_t>(keep), '0');
    std::string kept;
    if (keep <= 0) {
        kept = (keep == 0 && mantissa[0] >= '5') ? "1" : "0";
    } else {
        kept = mantissa.substr(0, static_cast<size_t>(keep));
        if (static_cast<size_t>(keep) < mantissa.size() && mantissa[static_cast<size_t>(keep)] >= '5') {
            int i = static_cast<int>(kept.size()) - 1;
            while (i >= 0 && kept[static_cast<size_t>(i)] == '9')
                kept[static_cast<size_t>(i--)] = '0';
            if (i >= 0)
                ++kept[static_cast<size_t>(i)];
            else
                kept.insert(kept.begin(), '1');
        }
    }
    if (kept.size() <= static_cast<size_t>(decimals))
        kept.insert(kept.begin(), static_cast<size_t>(decimals) + 1 - kept.size(), '0');
    std::string integral = kept.substr(0, kept.size() - static_cast<size_t>(decimals));
    const std::string fraction = kept.substr(kept.size() - static_cast<size_t>(decimals));
    const size_t firstNonZero = integral.find_first_not_of('0');
    integral = firstNonZero == std::string::npos ? "0" : integral.substr(firstNonZero);

    const bool isZero = integral == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string text = (value < 0 && !isZero) ? "-" : "";
    text += integral;
    if (decimals > 0) text += separator + fraction;
    return text;
}

std::string FormatFixedWidth(double value, int width, int decimals) {
    std::string text = FormatFixed(value, decimals);
    if (text.size() < static_cast<size_t>(width))
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return text;
}

std::string ClockText12(double clock) {
    return FormatFixedWidth(clock, 12, 2);
}
std::string ClockText10(double clock) {
    return FormatFixedWidth(clock, 10, 2);
}
std::string Time10(double time) {
    return FormatFixedWidth(time, 10, 2);
}

std::string Trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

bool ParseNumber(const std::string& text, double& value) {
    return ParseNumber(text, value, DecimalSeparator());
}

bool ParseNumber(const std::string& text, double& value, char separator) {
    std::string plain = Trimmed(text);
    if (plain.empty()) return false;
    for (char& c : plain) {
        if (c == separator)
            c = '.';
        else if (c == '.' && separator != '.')
            return false;
    }
    const char* begin = plain.c_str();
    // from_chars takes a minus but no plus; one sign only, so "+-5" is no number.
    if (*begin == '+' && *++begin == '-') return false;
    double parsed = 0;
    const auto [end, error] = std::from_chars(begin, plain.c_str() + plain.size(), parsed);
    if (error != std::errc() || end != plain.c_str() + plain.size()) return false;
    value = parsed;
    return true;
}

} // namespace orvek
