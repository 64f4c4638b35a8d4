#pragma once
// The words of the coordinating server's protocol as the model hears them: the keywords, how
// a received text is cut into messages, and how a message is classified. Plain text rules,
// shared by the model's link and the tests; nothing here touches the kernel.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvek {

// Keyword indexes of received messages; 0 is a message without a keyword.
enum MessageKind : int {
    mkPlain = 0,
    mkReply = 1,    // "$$!" number "!!" head "!!" body
    mkQuestion = 2, // "$$?" number "!!" head "!!" body
    mkHello = 3,    // "$$hello:" identifier "!!" time
    mkContinue = 4, // "$$continue:" time
    mkStop = 5,     // "$$stop:" time
    mkSimTime = 6,  // "$$simtime:" time
    mkTime = 7,     // "$$time:" text
    mkClients = 8,  // "$$clients:" text
    mkFrom = 9,     // "$$from:" time "!!" text
    mkUnknown = 10, // "$$unknown:" text
};

inline constexpr std::array<std::string_view, 11> MessageKeywords = {
    "",           "$$!",     "$$?",        "$$hello:", "$$continue:", "$$stop:",
    "$$simtime:", "$$time:", "$$clients:", "$$from:",  "$$unknown:"};

inline constexpr int ServerPort = 52623;
inline constexpr std::string_view FieldSeparator = "!!";
inline constexpr std::string_view LineEnd = "\r\n";

struct Classification {
    int Index = mkPlain;
    std::size_t KeywordLength = 0;
};

// The keywords are tried from the highest index down, and the first one found anywhere in
// the message wins (so "$$unknown:" beats a "$$hello:" quoted inside it).
Classification ClassifyMessage(std::string_view message);

// A message's text after the first `length` characters (the fields, as if the keyword stood
// at the start even where it was found further on).
std::string_view AfterKeyword(std::string_view message, std::size_t length);

// Splits `text` at the first "!!": the part before it, and everything after it ("" when
// there is none).
struct FieldSplit {
    std::string_view First;
    std::string_view Rest;
    bool Found = false;
};
FieldSplit SplitAtSeparator(std::string_view text);

// A server address as the user gives it: a host name or address, optionally followed by
// ":port" (an IPv6 address with a port in brackets: "[::1]:6000"). False when the port is
// not a number from 1 to 65535.
struct ServerEndpoint {
    std::string Host;
    int Port = ServerPort;
};
bool SplitServerAddress(const std::string& address, ServerEndpoint& endpoint);

} // namespace orvek
