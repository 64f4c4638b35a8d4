/*
 * Tells how a run ended, once as lines for a reader and once as members added to the model's JSON
 * summary, where ReplicationReport looks for "replication" and "run".
 */
#include "programs/ModelRun.h"

#include <orvek/collections/RunSummary.h>

#include <stdexcept>

namespace orvek {
namespace {

const char* EndName(RunEnd end) {
    switch (end) {
    case RunEnd::StopTime:
        return "stop time";
    case RunEnd::Signal:
        return "signal";
    case RunEnd::Server:
        return "server";
    }
    return "";
}

} // namespace

// Empty for a run that reached its stop time and its warm-up with no streams named.
std::string RunEndLines(const BatchRun& run) {
    std::string lines;
    if (!run.streams.empty()) lines += "Random streams: " + run.streams + "\n";
    const std::string clock = ShortestNumber(run.clock);
    const std::string until = ShortestNumber(run.until);
    if (run.end == RunEnd::Signal)
        lines += "The run was stopped by a signal at " + clock + ", before its stop time " + until + ".\n";
    if (run.end == RunEnd::Server)
        lines += "The run ended at " + clock + " without the server, before its stop time " + until + ".\n";
    if (!run.warmupReached)
        lines += "The run ended before its warm-up did (at " + ShortestNumber(run.warmup) +
                 "): the statistics cover the whole run.\n";
    return lines;
}

std::string WithRunMembers(const std::string& modelJson, const BatchRun& run) {
    // The model's object is kept as it is, to the last digit; only its ends are opened.
    std::size_t first = modelJson.find_first_not_of(" \t\r\n");
    std::size_t last = modelJson.find_last_not_of(" \t\r\n");
    // The npos test comes first, as the indexing after it needs a valid position. One character
    // cannot be both braces, so past this check `last` is greater than `first` and the length
    // below cannot wrap.
    if (first == std::string::npos || modelJson[first] != '{' || modelJson[last] != '}')
        throw std::logic_error("a model's JSON summary must be one object");
    const std::string inside = modelJson.substr(first + 1, last - first - 1);
    // An object with only white space inside adds no comma of its own: for replication 3, {"a":1}
    // becomes {"replication":3,"a":1,"run":{...}}, and {} becomes {"replication":3,"run":{...}}.
    const bool empty = inside.find_first_not_of(" \t\r\n") == std::string::npos;
    std::string json = "{";
    if (run.replication) json += "\"replication\":" + std::to_string(*run.replication) + (empty ? "" : ",");
    json += inside;
    json += std::string(empty && !run.replication ? "" : ",") + "\"run\":{\"until\":" + ShortestNumber(run.until) +
            ",\"warmup\":" + ShortestNumber(run.warmup) + ",\"ended\":\"" + EndName(run.end) +
            "\",\"warmup_reached\":" + (run.warmupReached ? "true" : "false") +
            (run.streams.empty() ? "" : ",\"streams\":\"" + run.streams + "\"") + "}}";
    return json;
}

} // namespace orvek
