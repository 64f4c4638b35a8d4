// Reads any bytes as a file of replications' JSON summaries, as `--aggregate` does, adds
// every summary it can to a report and writes the report both ways. Whatever the bytes:
// no crash, no hang, only std::invalid_argument for what is refused, a refused summary
// leaves the report as it was, and the report counts what it took. A broken rule stops the
// run with a trap, so libFuzzer keeps the input.

#include "programs/JsonLine.h"
#include "programs/ReplicationReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "replication report fuzzer: %s\n", what);
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<nlohmann::ordered_json> summaries;
    try {
        summaries = orvek::ReadSummaries(input, "input");
    } catch (const std::invalid_argument&) {
        return 0;
    }
    orvek::ReplicationReport report;
    std::size_t taken = 0;
    for (const auto& summary : summaries) {
        const std::string before = orvek::JsonLine(report.ToJson());
        try {
            report.Add(summary);
            ++taken;
        } catch (const std::invalid_argument&) {
            if (orvek::JsonLine(report.ToJson()) != before) Broken("a refused summary changed the report");
        }
    }
    if (report.Count() != taken) Broken("the count is not the summaries taken");
    const nlohmann::ordered_json json = report.ToJson();
    if (json["replications"] != taken) Broken("the JSON report's count is wrong");
    const std::string table = report.ToTable();
    if (table.rfind("Means over " + std::to_string(taken) + " replication", 0) != 0)
        Broken("the table does not begin with its count");
    return 0;
}
