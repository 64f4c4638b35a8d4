#pragma once
// The output of a program run from a test, without the notes that a sanitizer adds to it.

#include <algorithm>
#include <string>

namespace orvek::testing {

// What a program wrote on standard error, without the notes of AddressSanitizer ("==pid==...").
inline std::string WithoutSanitizerNotes(const std::string& text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        if (text.compare(start, 2, "==") != 0) kept += text.substr(start, end - start);
        start = end;
    }
    return kept;
}

} // namespace orvek::testing
