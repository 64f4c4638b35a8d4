/*
 * Takes server text apart by plain string handling, without shared state. A message is classified
 * by a keyword found in it, the keyword's length can then be used to drop that many characters,
 * and text is split at one separator at a time. The views returned point into the caller's text,
 * which must outlive them; a split address is copied.
 */
#include <orvek/link/ServerMessages.h>

#include <charconv>

namespace orvek {

Classification ClassifyMessage(std::string_view message) {
    // Goes from the highest index down, so a message that holds several keywords gets the one with
    // the highest index.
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

// Two or more colons without brackets mean an address without a port: "::1" stays whole, while
// "[::1]:80" gives host ::1 and port 80. On false the endpoint may already be changed.
bool SplitServerAddress(const std::string& address, ServerEndpoint& endpoint) {
    std::string_view host = address;
    std::string_view port;
    if (host.starts_with('[')) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        const std::string_view after = host.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) return false;
        if (!after.empty()) port = after.substr(1);
        if (!after.empty() && port.empty()) return false;
        host = host.substr(1, close - 1);
    } else if (const auto colon = host.find(':');
               colon != std::string_view::npos && host.find(':', colon + 1) == std::string_view::npos) {
        port = host.substr(colon + 1);
        if (port.empty()) return false;
        host = host.substr(0, colon);
    }
    endpoint.Host = std::string(host);
    endpoint.Port = ServerPort;
    if (port.empty()) return !endpoint.Host.empty();
    int value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) return false;
    endpoint.Port = value;
    return !endpoint.Host.empty();
}

} // namespace orvek
