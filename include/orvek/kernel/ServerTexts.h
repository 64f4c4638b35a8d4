#pragma once
// What the coordinating server sends beside the pacing: a reply to a question of this model,
// and a question for this model. Plain records of the received fields, owned by whoever holds
// them (the link keeps the replies, the kernel status a pending question).

#include <cstdint>
#include <string>

namespace orvek {

struct TReply {
    std::int32_t Number = 0; // the number of the question it answers
    std::string Head;
    std::string Body; // the fields, separated by "!!"
};

struct TQuestion {
    std::int32_t Number = 0; // the server's number for it
    std::string Body;        // the fields, separated by "!!" (read with a TMsgString)
    std::string Head;
};

} // namespace orvek
