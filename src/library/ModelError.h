#pragma once
// Model errors of the element and queue operations: the host shows the text, then the
// program ends with exit code 255. The run never goes on after one.

#include <string>

namespace orvek {

// Shown from the dispatcher's stack, as every user-interface call must be.
[[noreturn]] void ModelError(const std::string& text);

} // namespace orvek
