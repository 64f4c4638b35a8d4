#include "model/BatchOptions.h"

#include "kernel/KernelTypes.h"

#include <charconv>
#include <cmath>

namespace halvo {
namespace {

bool ParseTime(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && std::isfinite(value) && value >= 0 && value < orvek::Never;
}

} // namespace

std::optional<BatchOptions> ParseBatchOptions(const std::vector<std::string>& arguments, std::string& error) {
    BatchOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            into = arguments[++i];
            return true;
        };
        std::string text;
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--until") {
            if (!value(text)) return std::nullopt;
            if (!ParseTime(text, options.until)) {
                error = "--until needs a time of 0 or more, not \"" + text + "\"";
                return std::nullopt;
            }
        } else if (argument == "--trace") {
            if (!value(options.traceFile)) return std::nullopt;
            if (options.traceFile.empty()) {
                error = "--trace needs a file name or -";
                return std::nullopt;
            }
        } else if (argument == "--csv-dir") {
            if (!value(options.csvDir)) return std::nullopt;
            if (options.csvDir.empty()) {
                error = "--csv-dir needs a folder";
                return std::nullopt;
            }
        } else {
            error = "unknown argument \"" + argument + "\"";
            return std::nullopt;
        }
    }
    return options;
}

std::string BatchUsage(const std::string& program) {
    return "Usage: " + program + R"( [--until T] [--trace FILE|-] [--csv-dir DIR] [--json]

Runs the ship lock model without a window and prints a summary.

  --until T      stop time of the run (default 100000)
  --trace FILE   write every trace line, "is current now" lines included, to FILE
                 (- for standard output)
  --csv-dir DIR  write each collection's observations to DIR/<title>.csv
  --json         print the summary as one JSON object:
                 {"clock", "activations",
                  "queues": [{"name", "length", "avg_length", "max_length",
                              "total_passed", "direct", "avg_wait", "max_wait"}],
                  "collections": [{"title", "count", "mean", "std", "q95", "max"}]}
  --help         show this text

Exit codes: 0 the run ended, 1 a file could not be written, 2 bad arguments,
255 an error of the model.
)";
}

} // namespace halvo
