#pragma once
// Writing a headless program's result to standard output, where a failure (a full disk, a
// closed pipe) must be told and not taken for success.

#include <string>

namespace orvek {

// Writes `text` to standard output and flushes it. False, after telling standard error
// "<program>: cannot write the <what> to standard output: <reason>", when it did not get there.
bool WriteStandardOutput(const std::string& program, const std::string& what, const std::string& text);

// Tells standard error that the `what` cannot be written, for the reason `errorNumber`.
void StandardOutputFailed(const std::string& program, const std::string& what, int errorNumber);

} // namespace orvek
