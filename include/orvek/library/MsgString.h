#pragma once
// Reads typed values, one field after the other, out of the text of a server question whose
// fields are separated by "!!". Every Get... takes exactly one field, whatever its type, and
// never fails loudly: a field that holds no value of the asked type gives 0 (false, empty)
// and sets Error, which the next Get... clears. Past the last field, every field is empty.
//
// Integers are written in decimal: an optional sign and digits, nothing else. Numbers with
// a fraction use the current decimal separator; only finite ones are values (a NaN or an
// infinity from the server would poison the model's clock and statistics).

#include <cstdint>
#include <string>
#include <string_view>

namespace orvek {

class TMsgString {
public:
    // Reads `text` with blanks and control characters removed at both ends.
    explicit TMsgString(std::string_view text);

    bool GetBoolean();          // 1, T, Y, t or y as first character; never an error
    std::int16_t GetSmallInt(); // -32768 to 32767
    std::int32_t GetLongInt();
    std::uint8_t GetByte();  // 0 to 255
    std::uint16_t GetWord(); // 0 to 65535
    std::int32_t GetInteger();
    std::uint32_t GetCardinal(); // 0 to 2147483647: a Cardinal is read as an Integer
    double GetReal();            // -1.7E38 to 1.7E38
    double GetDouble();
    float GetSingle();       // within the single-precision range
    std::string GetString(); // the field as it is (trimmed); never an error

    // The text not yet read (valid until the next Get...).
    std::string_view Rest() const { return std::string_view(text_).substr(position_); }
    // The field taken by the last Get..., trimmed.
    const std::string& Current() const { return current_; }
    // The last Get... delivered no value of its type.
    bool Error() const { return error_; }

private:
    void TakeField();
    // The field as a 32-bit integer, or Error.
    std::int32_t IntegerField();
    // The field as a finite number, or Error.
    double NumberField();
    // `value` when it lies in [low, high], else 0 and Error.
    template <class T> T InRange(std::int32_t value, std::int32_t low, std::int32_t high);

    std::string text_;
    std::size_t position_ = 0; // where Rest begins in text_
    std::string current_;
    bool error_ = false;
};

} // namespace orvek
