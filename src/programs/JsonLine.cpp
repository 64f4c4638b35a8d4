/*
 * Walks a JSON value recursively and appends its text to one string, so that doubles can be
 * formatted here while nlohmann's writer still does the keys and the other scalars.
 */
#include "programs/JsonLine.h"

#include <charconv>
#include <cmath>

namespace orvek {
namespace {

using Json = nlohmann::ordered_json;

// Indent -1 keeps the text on one line; without the replace handler, dump would throw on invalid
// UTF-8.
std::string Dumped(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Write(const Json& json, std::string& out) {
    switch (json.type()) {
    case Json::value_t::object: {
        out += '{';
        const char* separator = "";
        for (const auto& [key, value] : json.items()) {
            out += separator;
            out += Dumped(key);
            out += ':';
            Write(value, out);
            separator = ",";
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += '[';
        const char* separator = "";
        for (const Json& value : json) {
            out += separator;
            Write(value, out);
            separator = ",";
        }
        out += ']';
        break;
    }
    case Json::value_t::number_float: {
        const double value = json.get<double>();
        if (!std::isfinite(value)) {
            out += "null";
            break;
        }
        // The shortest form of a double needs at most 24 characters, as in
        // -2.2250738585072014e-308, so to_chars cannot run out of room. It writes no terminating
        // zero, hence the append up to ptr.
        char text[32];
        out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
        break;
    }
    default: // strings, integers, booleans, null
        out += Dumped(json);
    }
}

} // namespace

std::string JsonLine(const nlohmann::ordered_json& json) {
    std::string out;
    Write(json, out);
    return out + "\n";
}

} // namespace orvek
