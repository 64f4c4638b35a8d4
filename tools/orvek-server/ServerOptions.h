#pragma once
// The command line of the coordinating server. Every option has a default: the server
// needs no configuration.

#include "orvek-server/Coordinator.h"

#include <optional>
#include <string>
#include <vector>

namespace orvek::server {

struct ServerOptions {
    int Port = 52623;               // 0: any free port, written to the log
    std::string Host = "127.0.0.1"; // the address to listen on; loopback unless asked otherwise
    CoordinatorSettings Coordinator;
    bool Quiet = false;
    bool Help = false;
};

// The options, or nullopt with `error` telling what is wrong.
std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& arguments,
                                                std::string& error);

std::string ServerUsage(const std::string& program);

} // namespace orvek::server
