/*
 * Turns the command line into checked options. The option handlers write straight into one
 * MmcOptions while the parser runs; the checks that need several values together follow, and the
 * first failure fills the error text and returns nothing. Numbers of the model and the run length
 * go through two strict helpers, which take a whole text or refuse it. The usage text joins the
 * model's own options with the experiment entries, which it adjusts first.
 */
#include "mmc/MmcOptions.h"

#include "experiments/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace mmc {
namespace {

// errno is cleared because strtod sets it only on failure. The whole text must be consumed, so
// 2.4x is refused, as are 1e999 (out of range) and inf or nan, which strtod itself accepts. A
// refused text may still have changed value.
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
    // long long holds more than the target: 2147483648 parses but is refused here rather than
    // narrowed to another number.
    if (parsed < std::numeric_limits<std::int32_t>::min() ||
        parsed > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

// Adds option `name`, a finite number read into `value`.
void AddNumber(CLI::App& app, const std::string& name, double& value) {
    // The handler runs after this function has returned, so it keeps its own copy of name; value
    // is a reference and must live until parsing ends.
    app.add_option_function<std::string>(name, [name, &value](const std::string& text) {
        if (!ParseNumber(text, value))
            throw CLI::ValidationError(name + " needs a number, not \"" + text + "\"");
    });
}

} // namespace

std::optional<MmcOptions> ParseMmcOptions(const std::vector<std::string>& arguments, std::string& error) {
    MmcOptions options;
    const auto app = orvek::NewCommandLine("mmc");
    app->add_flag("-h,--help", options.Help);
    app->add_flag("--json", options.Json);
    app->add_flag("--quiet", options.Quiet);
    AddNumber(*app, "--until", options.Until);
    AddNumber(*app, "--arrival-rate", options.Parameters.ArrivalRate);
    AddNumber(*app, "--service-rate", options.Parameters.ServiceRate);
    app->add_option_function<std::string>("--servers", [&options](const std::string& value) {
        if (!ParseInteger(value, options.Parameters.Servers))
            throw CLI::ValidationError("--servers needs a whole number, not \"" + value + "\"");
    });
    // The model's replication is the one --replication runs alone.
    orvek::AddExperimentOptions(*app, options.Experiment, MaxReplication);

    if (!orvek::ParseCommandLine(*app, arguments, error)) return std::nullopt;
    if (const auto unknown = app->remaining(); !unknown.empty()) {
        error = "unknown option " + unknown.front();
        return std::nullopt;
    }
    // Help wins over the checks below, so --help works beside a run length or parameters they
    // would refuse.
    if (options.Help) return options;
    options.Parameters.Replication = options.Experiment.replication.value_or(0);
    if (!(options.Until > 0)) {
        error = "the run length --until must be positive";
        return std::nullopt;
    }
    if (error = orvek::CheckExperimentOptions(options.Experiment, *app, options.Until, MaxReplication);
        !error.empty())
        return std::nullopt;
    if (error = ValidateParameters(options.Parameters); !error.empty()) return std::nullopt;
    // Each customer takes one draw from the arrival stream, so rate times length is the expected
    // number of draws: 2.4 x 100000 = 240000 with the defaults.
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
    std::vector<orvek::UsageEntry> experiment = orvek::ExperimentUsageEntries(MaxReplication);
    // The entry is found by its exact option text; this wording replaces the general one to give
    // the model's range and default.
    for (orvek::UsageEntry& entry : experiment)
        if (entry.option == "--replication r")
            entry.text = "the replication to run, with random streams of its own: 0 to " +
                         std::to_string(MaxReplication) + " (default 0)";
    return "Usage: " + program +
           " [options]\n"
           "       " +
           program +
           " --aggregate FILE... [--json] [--quiet]\n"
           "Runs the multi-server queue M/M/c and sets its results beside the exact values (Erlang C).\n"
           "  --until T           run length (default 100000)\n"
           "  --servers c         servers, 1 to 1000 (default 3)\n"
           "  --arrival-rate l    customers arriving per time unit (default 2.4)\n"
           "  --service-rate m    customers one server serves per time unit (default 1);\n"
           "                      the arrival rate must be below servers x service rate\n" +
           orvek::UsageLines(experiment, 22, 90) +
           "  --json              the results as JSON\n"
           "  --quiet             no progress line while replications run\n"
           "  --help              this text\n"
           "Bad options end the program with exit code 2.\n";
}

} // namespace mmc
