#pragma once
// The JSON summaries of the model programs: built as nlohmann::ordered_json (members in the
// order they are added), written on one line so that the summaries of many runs make JSON
// lines.

#include <nlohmann/json.hpp>

#include <string>

namespace orvek {

// `json` on one line without blanks, ending with a newline. Every double is written as the
// shortest text that reads back as the same double (std::to_chars: nlohmann's own writer
// sometimes gives a 17th digit, and "98.0" for 98); NaN and infinities, which JSON has not,
// as null. Bytes that are not UTF-8 (a name in another encoding) become U+FFFD instead of
// stopping the program.
std::string JsonLine(const nlohmann::ordered_json& json);

} // namespace orvek
