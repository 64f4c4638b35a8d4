/*
 * Describes the M/M/c queue to the batch runner as a set of functions to call. The option parsers
 * write into the caller's parameters, the check and the factory each work on a copy carrying the
 * run's replication, and the factory's model wraps an MmcModel. Its two summaries put the
 * simulated results beside the Erlang C values computed from the same parameters, one as a table
 * and one as JSON.
 */
#include "mmc/MmcProgram.h"

#include "mmc/ErlangC.h"
#include "programs/JsonLine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>

namespace mmc {
namespace {

using orvek::BatchRun;

// Succeeds only when strtod has read up to the end: leading blanks pass, trailing ones do not, and
// an empty text is refused at once. Clearing errno first keeps an earlier failure from being taken
// for this one.
bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// Reads base 10 without fraction or exponent: 1e3 and 3.0 stop early and are refused. Unlike
// ParseNumber, it leaves value alone on failure.
bool ParseInteger(const std::string& text, std::int32_t& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    if (parsed < std::numeric_limits<std::int32_t>::min() || parsed > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(parsed);
    return true;
}

// The parser answers with an empty string on success and the message otherwise. It writes through
// the reference, so into must outlive the returned option.
orvek::ModelOption NumberOption(const std::string& name, const std::string& value, const std::string& help,
                                double& into) {
    return {name, value, help, [name, &into](const std::string& text) -> std::string {
                if (ParseNumber(text, into)) return {};
                return name + " needs a number, not \"" + text + "\"";
            }};
}

// Gives at most six significant digits: 100000 stays 100000, while 1000000 becomes 1e+06.
std::string Number(double value) {
    std::ostringstream text;
    text.precision(6);
    text << value;
    return text.str();
}

class MmcBatchModel : public orvek::BatchModel {
public:
    explicit MmcBatchModel(const MmcParameters& parameters) : model_(parameters) {}

    void ResetStatistics() override { model_.ResetStatistics(); }
    std::vector<orvek::OrvekCollection*> Collections() override { return {}; }

    std::string SummaryTable(const BatchRun& run) override {
        const MmcParameters& p = model_.Parameters;
        const MmcResults results = model_.Results();
        // With the defaults the recursion gives B = 0.705882, 0.458599 and 0.268406 for 1, 2 and 3
        // servers, so C is about 0.6472, the mean wait C / (3 - 2.4) about 1.0787, the mean queue
        // length about 2.5888 and the utilisation 0.8.
        const ErlangCValues exact = ErlangC(p.ArrivalRate, p.ServiceRate, p.Servers);
        // One buffer serves the rows in turn, so each is appended to text before the next
        // overwrites it. A three-column row is normally 51 characters with its newline; snprintf
        // would cut one longer than 159.
        char line[160];
        std::string text = "M/M/c queue: " + std::to_string(p.Servers) + " servers, arrival rate " +
                           Number(p.ArrivalRate) + ", service rate " + Number(p.ServiceRate) + ", replication " +
                           std::to_string(p.Replication) + ", until " + Number(run.until) + "\n";
        std::snprintf(line, sizeof line, "%-20s %14s %14s\n", "", "simulated", "Erlang C");
        text += line;
        std::snprintf(line, sizeof line, "%-20s %14.6f %14.6f\n", "Mean waiting time", results.MeanWait,
                      exact.MeanWait);
        text += line;
        std::snprintf(line, sizeof line, "%-20s %14.6f %14.6f\n", "Mean queue length", results.MeanQueueLength,
                      exact.MeanQueueLength);
        text += line;
        std::snprintf(line, sizeof line, "%-20s %14.6f %14.6f\n", "Utilisation", results.Utilisation,
                      exact.Utilisation);
        text += line;
        // The cast matches %lld, as std::int64_t need not be long long.
        std::snprintf(line, sizeof line, "%-20s %14lld\n", "Customers served",
                      static_cast<long long>(results.Served));
        return text + line;
    }

    std::string SummaryJson(const BatchRun& run) override {
        const MmcParameters& p = model_.Parameters;
        const MmcResults results = model_.Results();
        const ErlangCValues exact = ErlangC(p.ArrivalRate, p.ServiceRate, p.Servers);
        // ordered_json keeps simulated ahead of erlangC in the output; a plain json object would
        // sort the keys.
        const auto pair = [](double simulated, double erlangC) {
            return nlohmann::ordered_json{{"simulated", simulated}, {"erlangC", erlangC}};
        };
        return orvek::JsonLine({{"servers", p.Servers},
                                {"arrivalRate", p.ArrivalRate},
                                {"serviceRate", p.ServiceRate},
                                {"until", run.until},
                                {"meanWait", pair(results.MeanWait, exact.MeanWait)},
                                {"meanQueueLength", pair(results.MeanQueueLength, exact.MeanQueueLength)},
                                {"utilisation", pair(results.Utilisation, exact.Utilisation)},
                                {"customersServed", results.Served}});
    }

private:
    MmcModel model_;
};

// `parameters` with the replication of `run`.
MmcParameters ForRun(MmcParameters parameters, const BatchRun& run) {
    parameters.Replication = run.Streams();
    return parameters;
}

} // namespace

// The functions stored here capture parameters by reference and can run after this returns, so
// parameters must outlive the info. They read it when called, which lets option values parsed
// later reach the check and the model.
orvek::BatchProgramInfo MmcBatchProgram(MmcParameters& parameters) {
    orvek::BatchProgramInfo info;
    info.name = "mmc-batch";
    info.purpose = "Runs the multi-server queue M/M/c and sets its results beside the exact values (Erlang C).";
    info.modelName = "mmc";
    info.maxReplication = MaxReplication;
    info.options = {
        {"--servers", "c", "servers, 1 to 1000 (default 3)",
         [&parameters](const std::string& text) -> std::string {
             if (ParseInteger(text, parameters.Servers)) return {};
             return "--servers needs a whole number, not \"" + text + "\"";
         }},
        NumberOption("--arrival-rate", "l", "customers arriving per time unit (default 2.4)", parameters.ArrivalRate),
        NumberOption("--service-rate", "m",
                     "customers one server serves per time unit (default 1); the arrival rate must be below "
                     "servers x service rate",
                     parameters.ServiceRate),
    };
    info.check = [&parameters](const BatchRun& run, bool) -> std::string {
        return ValidateParameters(ForRun(parameters, run));
    };
    info.notes = "Replication r draws its arrivals and its service times from counter-based streams of its\n"
                 "own (0 to " + std::to_string(MaxReplication) +
                 "), which no other replication shares, however long the runs.\n";
    info.make = [&parameters](const BatchRun& run) {
        return std::make_unique<MmcBatchModel>(ForRun(parameters, run));
    };
    return info;
}

} // namespace mmc
