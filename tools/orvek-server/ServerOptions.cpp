/*
 * Turns the argument list into a ServerOptions, starting from the defaults and overwriting a field
 * for each option it recognises. Arguments are read from left to right, and the first mistake ends
 * the parse with nullopt and a message in error. Numbers are checked for range here, before they
 * reach the settings.
 */
#include "orvek-server/ServerOptions.h"

#include <orvek/kernel/TextFormat.h>

#include <charconv>
#include <cmath>

namespace orvek::server {
namespace {

// The whole text must be one decimal integer from low to high: "80x" fails because stop falls
// short of end, and "+80" or " 80" because from_chars takes neither a plus sign nor leading space.
// value is written only on success.
bool ReadInteger(const std::string& text, int low, int high, int& value) {
    int parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    if (text.empty() || error != std::errc() || stop != end || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

} // namespace

std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& arguments,
                                                std::string& error) {
    ServerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string text;
        // Moves i on to the value, so that the loop's own ++i steps past the pair: for "--port 80"
        // i goes from 0 to 1 here and then to 2. The next argument is taken whatever it looks
        // like, so "--host --quiet" makes "--quiet" the host.
        auto value = [&]() {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            text = arguments[++i];
            return true;
        };
        if (argument == "--help" || argument == "-h") {
            options.Help = true;
        } else if (argument == "--quiet") {
            options.Quiet = true;
        } else if (argument == "--port") {
            if (!value()) return std::nullopt;
            if (!ReadInteger(text, 0, 65535, options.Port)) {
                error = "--port needs a port number from 0 to 65535, not \"" + text + "\"";
                return std::nullopt;
            }
        } else if (argument == "--host") {
            if (!value()) return std::nullopt;
            if (text.empty()) {
                error = "--host needs an address such as 127.0.0.1 or 0.0.0.0";
                return std::nullopt;
            }
            options.Host = text;
        } else if (argument == "--until") {
            if (!value()) return std::nullopt;
            double until = 0;
            // NaN would pass a bare until < 0, since that comparison is false for it; isfinite
            // keeps out both NaN and infinity.
            if (!ParseNumber(text, until) || !std::isfinite(until) || until < 0) {
                error = "--until needs a time of 0 or more, not \"" + text + "\"";
                return std::nullopt;
            }
            options.Coordinator.Until = until;
        } else if (argument == "--wait-for") {
            if (!value()) return std::nullopt;
            if (!ReadInteger(text, 0, 1000000, options.Coordinator.WaitFor)) {
                error = "--wait-for needs a number of models, not \"" + text + "\"";
                return std::nullopt;
            }
        } else {
            error = "unknown option \"" + argument + "\"";
            return std::nullopt;
        }
    }
    // A repeated option is no error, the last one wins. --help does not end the parse, so a
    // mistake after it still gives nullopt.
    return options;
}

std::string ServerUsage(const std::string& program) {
    return "usage: " + program +
           " [--port N] [--host ADDRESS] [--until T] [--wait-for N] [--quiet]\n"
           "A coordinating server for Orvek models: each model asks before every event and\n"
           "is let go on in time order.\n"
           "  --port N       listen on port N (default 52623; 0 takes any free port)\n"
           "  --host ADDRESS listen on this address (default 127.0.0.1, this machine only;\n"
           "                 0.0.0.0 or :: lets any host connect: the protocol has no\n"
           "                 authentication, so anyone who reaches the port takes part)\n"
           "  --until T      stop every model at time T\n"
           "  --wait-for N   grant no time before N models have come\n"
           "  --quiet        log nothing but errors\n";
}

} // namespace orvek::server
