#pragma once
// Reads a settings file line by line, the way its loader takes it: by position, the value
// of each line being the text after its first "=" (a line without one is its own value).
// Lines may end in CR LF or LF. Past the end every line reads as empty text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvek {

// A value that does not convert: the load stops there. The text names the file's line.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsReader {
public:
    // Lines above this length are cut: a settings line is a title or a number.
    static constexpr std::size_t LineLimit = 4096;

    explicit SettingsReader(const std::string& content);

    bool AtEnd() const { return next_ >= lines_.size(); }
    std::string NextLine();  // the whole line
    std::string NextValue(); // the value of the next line, untrimmed
    // The next line's value, trimmed, as a decimal 32-bit integer / a real number with
    // either decimal separator ('.' or ','); SettingsError otherwise.
    std::int32_t NextInteger();
    double NextReal();
    // The next line's value, trimmed, as the name of a file in the working folder: empty, or
    // a name without a folder part that is not hidden (no slash or backslash, no leading "."
    // and no control character); SettingsError otherwise.
    std::string NextFileName();
    // The 1-based number of the line read last.
    std::size_t LineNumber() const { return next_; }

private:
    [[noreturn]] void Fail(const std::string& value, const char* what) const;

    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// The value of a settings line: the text after its first "=", or the line when it has none.
std::string SettingsValue(const std::string& line);

} // namespace orvek
