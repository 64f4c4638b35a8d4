#include "mmc/MmcOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace mmc {
namespace {

bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

bool ParseInteger(const std::string& text, std::int32_t& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    if (parsed < std::numeric_limits<std::int32_t>::min() ||
        parsed > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

} // namespace

std::optional<MmcOptions> ParseMmcOptions(const std::vector<std::string>& arguments, std::string& error) {
    MmcOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> inlineValue;
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        if (name == "--help" || name == "-h") {
            options.Help = true;
            continue;
        }
        if (name == "--json" && !inlineValue) {
            options.Json = true;
            continue;
        }
        const bool real = name == "--until" || name == "--arrival-rate" || name == "--service-rate";
        const bool integer = name == "--servers" || name == "--replication";
        if (!real && !integer) {
            error = "unknown option " + arguments[i];
            return std::nullopt;
        }
        if (!inlineValue && i + 1 == arguments.size()) {
            error = name + " needs a value";
            return std::nullopt;
        }
        const std::string value = inlineValue ? *inlineValue : arguments[++i];
        bool ok = false;
        if (name == "--until") ok = ParseNumber(value, options.Until);
        if (name == "--arrival-rate") ok = ParseNumber(value, options.Parameters.ArrivalRate);
        if (name == "--service-rate") ok = ParseNumber(value, options.Parameters.ServiceRate);
        if (name == "--servers") ok = ParseInteger(value, options.Parameters.Servers);
        if (name == "--replication") ok = ParseInteger(value, options.Parameters.Replication);
        if (!ok) {
            error = name + " needs " + (integer ? "a whole number" : "a number") + ", not \"" + value + "\"";
            return std::nullopt;
        }
    }
    if (options.Help) return options;
    if (!(options.Until > 0)) {
        error = "the run length --until must be positive";
        return std::nullopt;
    }
    if (error = ValidateParameters(options.Parameters); !error.empty()) return std::nullopt;
    if (options.Parameters.ArrivalRate * options.Until > MaxDrawsPerStream) {
        std::ostringstream why;
        why << "a run of " << options.Until << " at arrival rate " << options.Parameters.ArrivalRate
            << " needs more random numbers than a stream holds; make --until at most "
            << MaxDrawsPerStream / options.Parameters.ArrivalRate;
        error = why.str();
        return std::nullopt;
    }
    return options;
}

std::string MmcUsage(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "Runs the multi-server queue M/M/c and sets its results beside the exact values (Erlang C).\n"
           "  --until T           run length (default 100000)\n"
           "  --servers c         servers, 1 to 1000 (default 3)\n"
           "  --arrival-rate l    customers arriving per time unit (default 2.4)\n"
           "  --service-rate m    customers one server serves per time unit (default 1);\n"
           "                      the arrival rate must be below servers x service rate\n"
           "  --replication r     0 to 14: the random streams 2r+1 and 2r+2 (default 0)\n"
           "  --json              the results as JSON\n"
           "  --help              this text\n"
           "Bad options end the program with exit code 2.\n";
}

} // namespace mmc
