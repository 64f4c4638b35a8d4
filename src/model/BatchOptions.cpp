#include "model/BatchOptions.h"

#include "kernel/KernelTypes.h"
#include "kernel/TextFormat.h"

#include <charconv>
#include <cmath>

namespace halvo {
namespace {

// The latest stop time a run can reach. The ship lock model moves its clock by holds of
// about 1 to 100; near 2^53 (9.007E15) adding 1 no longer changes a double, so a run could
// never get there. At 1E15 a step of 1 is still exact with a margin of three binary digits.
constexpr double LatestStopTime = 1E15;

enum class TimeCheck { Valid, NotATime, Never, TooLate };

TimeCheck ParseTime(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (stop != end) return TimeCheck::NotATime;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: only an overflow of a positive number is a time
        // beyond the end of time.
        const auto exponent = text.find_first_of("eE");
        const bool positive = text[0] != '-';
        const bool overflow =
            exponent != std::string::npos && exponent + 1 < text.size() && text[exponent + 1] != '-';
        return positive && overflow ? TimeCheck::Never : TimeCheck::NotATime;
    }
    if (error != std::errc() || std::isnan(value) || value < 0) return TimeCheck::NotATime;
    if (value >= orvek::Never) return TimeCheck::Never;
    if (value > LatestStopTime) return TimeCheck::TooLate;
    return TimeCheck::Valid;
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
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--until") {
            if (!value(text)) return std::nullopt;
            switch (ParseTime(text, options.until)) {
            case TimeCheck::Valid:
                break;
            case TimeCheck::NotATime:
                error = "--until needs a time of 0 or more, not \"" + text + "\"";
                return std::nullopt;
            case TimeCheck::Never:
                error = "--until needs a time below 1.7E307 (the time of no event), not \"" + text + "\"";
                return std::nullopt;
            case TimeCheck::TooLate:
                error = "--until needs a time of at most 1E15, not \"" + text +
                        "\": beyond it the clock cannot advance reliably by the model's smallest steps";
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
        } else if (argument == "--server") {
            if (!value(options.server)) return std::nullopt;
            if (orvek::Trimmed(options.server).empty()) {
                error = "--server needs a host name or address";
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
    return "Usage: " + program + R"( [--until T] [--trace FILE|-] [--csv-dir DIR] [--json] [--quiet]
       )" + std::string(program.size(), ' ') +
           R"( [--server HOST[:PORT]]

Runs the ship lock model without a window and prints a summary.

  --until T      stop time of the run, 0 to 1E15 (default 100000); beyond 1E15 the
                 clock can no longer advance reliably by the model's steps of 1 to 100
  --trace FILE   write every trace line, "is current now" lines included, to FILE
                 (- for standard output); an existing FILE is replaced (emptied) once
                 the other arguments are checked and the run starts
  --csv-dir DIR  write each collection's observations to DIR/<title>.csv, as they come
                 (under a temporary name, put in place at the end of the run)
  --json         print the summary as one JSON object:
                 {"clock", "activations",
                  "queues": [{"name", "length", "avg_length", "max_length",
                              "total_passed", "direct", "avg_wait", "max_wait"}],
                  "collections": [{"title", "count", "mean", "std", "q95", "max"}]}
  --quiet        no progress line: after 5 s of running, standard error otherwise shows
                 the time reached, events per second and the time left (rewritten in
                 place on a terminal, a new line once a minute elsewhere)
  --server HOST  couple the run to the coordinating simulation server at HOST (a name or
                 address, with :PORT when it does not listen on 52623): the server's
                 greeting sets the start time, and every event waits for its go-ahead
  --help         show this text

SIGINT (Ctrl-C), SIGTERM or SIGHUP ends the run at the current time: the summary, the CSV
files and the trace up to that time are still written. A second signal ends the program
at once.

Exit codes: 0 the run ended at its stop time; 1 a folder or file cannot be written
(refused before the run where that can be seen) or writing the summary, a CSV file or
the trace failed; 2 bad arguments; 130, 143, 129 the run was ended by SIGINT, SIGTERM,
SIGHUP (128 + the signal's number); 3 the server could not be reached or closed the
connection, and the run ended where it was; 255 an error of the model.
)";
}

} // namespace halvo
