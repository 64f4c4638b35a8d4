#include "link/ServerMessages.h"

namespace orvek {

Classification ClassifyMessage(std::string_view message) {
    for (int index = mkUnknown; index >= mkReply; --index) {
        const std::string_view keyword = MessageKeywords[static_cast<std::size_t>(index)];
        if (message.find(keyword) != std::string_view::npos) return {index, keyword.size()};
    }
    return {};
}

std::string_view AfterKeyword(std::string_view message, std::size_t length) {
    return length >= message.size() ? std::string_view() : message.substr(length);
}

FieldSplit SplitAtSeparator(std::string_view text) {
    const auto at = text.find(FieldSeparator);
    if (at == std::string_view::npos) return {text, {}, false};
    return {text.substr(0, at), text.substr(at + FieldSeparator.size()), true};
}

} // namespace orvek
