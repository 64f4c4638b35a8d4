#include "collections/SettingsReader.h"

#include <orvek/kernel/TextFormat.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvek {

std::string SettingsValue(const std::string& line) {
    const auto equals = line.find('=');
    return equals == std::string::npos ? line : line.substr(equals + 1);
}

SettingsReader::SettingsReader(const std::string& content) {
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > LineLimit) line.resize(LineLimit);
        lines_.push_back(std::move(line));
        start = end + 1;
    }
}

std::string SettingsReader::NextLine() {
    if (AtEnd()) {
        ++next_; // a line past the end still counts, so that errors name where they stopped
        return {};
    }
    return lines_[next_++];
}

std::string SettingsReader::NextValue() {
    return SettingsValue(NextLine());
}

void SettingsReader::Fail(const std::string& value, const char* what) const {
    throw SettingsError("Line " + std::to_string(LineNumber()) + ": \"" + value + "\" is not " + what);
}

std::int32_t SettingsReader::NextInteger() {
    const std::string value = Trimmed(NextValue());
    const char* begin = value.c_str();
    const char* end = begin + value.size();
    if (begin != end && *begin == '+') ++begin;
    std::int32_t number = 0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    if (value.empty() || error != std::errc() || stop != end) Fail(value, "a valid integer");
    return number;
}

double SettingsReader::NextReal() {
    const std::string value = Trimmed(NextValue());
    // Files are written with the separator of the machine that saved them; a settings value
    // holds no thousands separator, so either mark is the decimal one.
    std::string local = value;
    std::replace_if(
        local.begin(), local.end(), [](char c) { return c == '.' || c == ','; }, DecimalSeparator());
    double number = 0;
    if (!ParseNumber(local, number) || !std::isfinite(number)) Fail(value, "a valid number");
    return number;
}

std::string SettingsReader::NextFileName() {
    std::string value = Trimmed(NextValue());
    // A file that came with a model folder must not name a place to write anywhere else,
    // nor a hidden file of the folder.
    const bool plain =
        value.find_first_of("/\\") == std::string::npos && (value.empty() || value[0] != '.') &&
        std::none_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
    if (!plain) Fail(value, "a plain file name in the working folder");
    return value;
}

} // namespace orvek
