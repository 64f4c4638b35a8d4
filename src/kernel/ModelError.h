#pragma once
// Model errors: the host shows the text, then the program ends with exit code 255. The run
// never goes on after one.

#include <string>

namespace orvek {

class OrvekProcessElement;

// Shown from the dispatcher's stack, as every user-interface call must be.
[[noreturn]] void ModelError(const std::string& text);

// A time that is not a number cannot be placed among the others: `operation` (as in
// "Error(Hold)") of `element` fails with a model error naming both.
[[noreturn]] void TimeIsNotANumber(const char* operation, const OrvekProcessElement& element);
inline void RequireTimeIsANumber(double time, const char* operation, const OrvekProcessElement& element) {
    if (time != time) [[unlikely]]
        TimeIsNotANumber(operation, element);
}

} // namespace orvek
