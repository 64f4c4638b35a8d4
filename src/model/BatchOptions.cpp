/*
 * Turns the command line of the headless program into BatchOptions and writes its help text.
 * Readers for single values store what they get and return a reason when they refuse it, which
 * becomes a CLI11 validation error. Checks that compare options come after the parse, when all
 * values are known. A failure gives the caller an error text and no options.
 */
#include "model/BatchOptions.h"

#include <orvek/kernel/KernelTypes.h>
#include <orvek/kernel/TextFormat.h>
#include "experiments/CommandLine.h"
#include "model/HalvoReplications.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>

namespace halvo {
namespace {

// The latest stop time a run can reach (the ship lock model moves its clock by holds of
// about 1 to 100).
constexpr double LatestStopTime = orvek::LatestTime;

enum class TimeCheck { Valid, NotATime, Never, TooLate };

// Writes the parsed number to `value` even when the time is then refused, as for 1E16, so callers
// must go by the result. from_chars skips no blanks and takes no plus sign, so "+5" is not a time.
TimeCheck ParseTime(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // A number followed by other text, such as "10x", is refused whole. Empty text passes this
    // test, as nothing is left over, and is caught below by its error code.
    if (stop != end) return TimeCheck::NotATime;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: only an overflow of a positive number is a time
        // beyond the end of time.
        const auto exponent = text.find_first_of("eE");
        const bool positive = text[0] != '-';
        // The exponent's sign tells the two apart: 1E400 overflows and counts as Never, 1E-400
        // underflows and is no time.
        const bool overflow =
            exponent != std::string::npos && exponent + 1 < text.size() && text[exponent + 1] != '-';
        return positive && overflow ? TimeCheck::Never : TimeCheck::NotATime;
    }
    // NaN needs its own test: it compares false with every limit and would otherwise end up as
    // Valid.
    if (error != std::errc() || std::isnan(value) || value < 0) return TimeCheck::NotATime;
    // Tested before the lower limit, or 1E308 and "inf" would be reported as merely too late.
    if (value >= orvek::Never) return TimeCheck::Never;
    if (value > LatestStopTime) return TimeCheck::TooLate;
    return TimeCheck::Valid;
}

// Adds option `name` taking one value, which `check` reads; it returns why the value is
// refused, or empty.
template <typename Check> void AddOption(CLI::App& app, const std::string& name, Check check) {
    // CLI11 calls this while parsing, after AddOption has returned, so `check` is captured by
    // copy.
    app.add_option_function<std::string>(name, [check](const std::string& value) {
        if (const std::string why = check(value); !why.empty()) throw CLI::ValidationError(why);
    });
}

} // namespace

// The app writes into `options` through references, so `options` has to live until the parse is
// over.
std::optional<BatchOptions> ParseBatchOptions(const std::vector<std::string>& arguments, std::string& error) {
    BatchOptions options;
    const auto app = orvek::NewCommandLine("halvo-batch");
    app->add_flag("-h,--help", options.help);
    app->add_flag("--json", options.json);
    app->add_flag("--quiet", options.quiet);
    AddOption(*app, "--until", [&options](const std::string& text) -> std::string {
        switch (ParseTime(text, options.until)) {
        case TimeCheck::Valid:
            return {};
        case TimeCheck::NotATime:
            return "--until needs a time of 0 or more, not \"" + text + "\"";
        case TimeCheck::Never:
            return "--until needs a time below 1.7E307 (the time of no event), not \"" + text + "\"";
        case TimeCheck::TooLate:
            break;
        }
        return "--until needs a time of at most 1E15, not \"" + text +
               "\": beyond it the clock cannot advance reliably by the model's smallest steps";
    });
    AddOption(*app, "--trace", [&options](const std::string& text) -> std::string {
        // An empty name has to be refused: an empty traceFile means no trace, so the option would
        // be ignored in silence.
        options.traceFile = text;
        return text.empty() ? "--trace needs a file name or -" : "";
    });
    AddOption(*app, "--csv-dir", [&options](const std::string& text) -> std::string {
        options.csvDir = text;
        return text.empty() ? "--csv-dir needs a folder" : "";
    });
    AddOption(*app, "--server", [&options](const std::string& text) -> std::string {
        options.server = text;
        // Only blank text is refused here; host and port are not examined, and the text is stored
        // untrimmed.
        return orvek::Trimmed(text).empty() ? "--server needs a host name or address" : "";
    });
    orvek::AddExperimentOptions(*app, options.experiment, MaxReplication);

    if (!orvek::ParseCommandLine(*app, arguments, error)) return std::nullopt;
    if (const auto unknown = app->remaining(); !unknown.empty()) {
        error = "unknown argument \"" + unknown.front() + "\"";
        return std::nullopt;
    }
    // Help comes before the checks across options, so --help is answered even next to a
    // combination they would refuse.
    if (options.help) return options;
    // A trace, CSV files and a coupling to a server belong to one run of the model.
    error = orvek::CheckExperimentOptions(options.experiment, *app, options.until, MaxReplication,
                                          {"--trace", "--csv-dir", "--server"});
    if (!error.empty()) return std::nullopt;
    const orvek::ExperimentOptions& experiment = options.experiment;
    // A ship comes every 20 time units on average and takes one draw from a stream, so 1E6 means
    // about 50,000 draws, well below the 131,319 between replications; 3E6 would mean about
    // 150,000 and reach the next one's numbers. A plain run is not held to this limit and may go
    // on to 1E15.
    if ((experiment.replications > 0 || experiment.replication) && options.until > ReplicationUntil) {
        error = "--until needs a time of at most 1E6 with --replication or --replications: a longer run "
                "could draw into the next replication's random numbers";
        return std::nullopt;
    }
    return options;
}

// The jump is put in from its constant, but 1E15, 1E6 and the default 100000 are typed into the
// text, so a changed limit has to be changed here too.
std::string BatchUsage(const std::string& program) {
    // 7 is the length of "Usage: ". For halvo-batch that makes 18 blanks, and the blank that
    // starts each continued line puts its bracket under the first one.
    const std::string indent(program.size() + 7, ' ');
    return "Usage: " + program + " [--until T] [--trace FILE|-] [--csv-dir DIR] [--json] [--quiet]\n" +
           indent + " [--server HOST[:PORT]] [--warmup T]\n" + indent +
           " [--replications N [--first R] [--jobs J] | --replication r]\n" + "       " + program +
           R"( --aggregate FILE... [--json] [--quiet]

Runs the ship lock model without a window and prints a summary.

  --until T      stop time of the run, 0 to 1E15 (default 100000); beyond 1E15 the
                 clock can no longer advance reliably by the model's steps of 1 to 100
  --trace FILE   write every trace line, "is current now" lines included, to FILE
                 (- for standard output); an existing FILE is replaced (emptied) once
                 the other arguments are checked and the run starts
  --csv-dir DIR  write each collection's observations to DIR/<title>.csv, as they come
                 (under a temporary name, put in place at the end of the run)
  --json         print the summary as one JSON object on one line:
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
)" + orvek::UsageLines(orvek::ExperimentUsageEntries(MaxReplication), 17, 88) +
           R"(  --help         show this text

--trace, --csv-dir and --server are for one run: --replications refuses them.
Replication 0 is the plain run; replication r draws from the model's seeds jumped on by
r x )" + std::to_string(ReplicationJump) +
           R"( draws, so replications share no random numbers in runs of up to --until 1E6,
the longest that --replication and --replications take.

SIGINT (Ctrl-C), SIGTERM or SIGHUP ends the run at the current time: the summary, the CSV
files and the trace up to that time are still written. It ends a batch of replications
with the report of those that ended. A second signal ends the program at once.

Exit codes: 0 the run ended at its stop time; 1 a folder or file cannot be written
(refused before the run where that can be seen) or writing the summary, a CSV file or
the trace failed, or a summary to aggregate cannot be read or does not match the others;
2 bad arguments; 130, 143, 129 the run was ended by SIGINT, SIGTERM, SIGHUP (128 + the
signal's number); 3 the server could not be reached or closed the connection, and the run
ended where it was; 255 an error of the model. A batch of replications that one of them
fails ends with that replication's exit code.
)";
}

} // namespace halvo
