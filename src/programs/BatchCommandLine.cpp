/*
 * Parses and checks the command line of a batch program, builds the arguments that run one
 * replication of the same command, and writes the usage text. Each option's value is checked as it
 * is read; what depends on several options, such as the cap on replications or the model's own
 * check, waits until all are read. A refusal comes back as nullopt with the reason in `error`. The
 * model's options are kept as text besides being handed to the model, so that a replication can be
 * given them again.
 */
#include "programs/BatchCommandLine.h"

#include <orvek/collections/RunSummary.h>
#include <orvek/kernel/KernelTypes.h>
#include <orvek/kernel/TextFormat.h>
#include "programs/CommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>

namespace orvek {
namespace {

enum class TimeCheck { Valid, NotATime, Never, TooLate };

// The whole text must be a number: "5x" stops early and is refused, and an empty text fails as no
// number at all. `value` may have been written even when the result is not Valid, so callers go by
// the result.
TimeCheck ParseTime(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Also makes sure, for the branch below, that an out-of-range number has been read to its end.
    if (stop != end) return TimeCheck::NotATime;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: only an overflow of a positive number is a time
        // beyond the end of time.
        const auto exponent = text.find_first_of("eE");
        const bool positive = text[0] != '-';
        const bool overflow =
            exponent != std::string::npos && exponent + 1 < text.size() && text[exponent + 1] != '-';
        // "1e999" is a time too late to happen and gives Never, while "1e-999" and "-1e999" are no
        // times.
        return positive && overflow ? TimeCheck::Never : TimeCheck::NotATime;
    }
    if (error != std::errc() || std::isnan(value) || value < 0) return TimeCheck::NotATime;
    // Tested before LatestTime, which such a value exceeds as well, so that it gets the message of
    // its own. An "inf" ends up here too.
    if (value >= Never) return TimeCheck::Never;
    if (value > LatestTime) return TimeCheck::TooLate;
    return TimeCheck::Valid;
}

std::string CheckUntil(const std::string& text, double& until) {
    switch (ParseTime(text, until)) {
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
}

// Adds option `name` taking one value, which `check` reads; it returns why the value is
// refused, or empty.
template <typename Check> void AddOption(CLI::App& app, const std::string& name, Check check) {
    // The check is copied into the callback, which runs later, during parsing. What the check
    // itself captured by reference must therefore live until parsing is done. Throwing
    // ValidationError is how a CLI11 callback refuses a value.
    app.add_option_function<std::string>(name, [check](const std::string& value) {
        if (const std::string why = check(value); !why.empty()) throw CLI::ValidationError(why);
    });
}

// The highest replication the model has streams for, once its options are read.
std::int32_t LastReplication(const BatchProgramInfo& info) {
    // Asked anew at each call, because the answer can change while the model's options are being
    // read; without such a function the fixed maximum holds.
    return info.lastReplication ? info.lastReplication() : info.maxReplication;
}

} // namespace

std::optional<BatchCommand> ParseBatchCommandLine(const BatchProgramInfo& info,
                                                  const std::vector<std::string>& arguments, std::string& error) {
    BatchCommand command;
    // Set before parsing, so it stands unless --until overwrites it.
    command.run.until = info.defaultUntil;
    const auto app = NewCommandLine(info.name);
    app->add_flag("-h,--help", command.help);
    app->add_flag("--json", command.json);
    app->add_flag("--quiet", command.quiet);
    AddOption(*app, "--until", [&command](const std::string& text) { return CheckUntil(text, command.run.until); });
    AddOption(*app, "--trace", [&command](const std::string& text) -> std::string {
        command.traceFile = text;
        return text.empty() ? "--trace needs a file name or -" : "";
    });
    AddOption(*app, "--csv-dir", [&command](const std::string& text) -> std::string {
        command.csvDir = text;
        return text.empty() ? "--csv-dir needs a folder" : "";
    });
    // A name of blanks alone is refused, but an accepted one is stored as typed, not trimmed.
    AddOption(*app, "--server", [&command](const std::string& text) -> std::string {
        command.server = text;
        return Trimmed(text).empty() ? "--server needs a host name or address" : "";
    });
    // The model's options come first: they are read first, and may pick streams with another
    // cap on replications, which the experiment's options are then checked against.
    std::vector<std::pair<std::string, std::string>> given; // the model's options, in the order read
    // `option` refers to the element in info.options, not to a copy made for the loop, so the
    // callback can still use it after the loop has ended.
    for (const ModelOption& option : info.options)
        AddOption(*app, option.name, [&option, &given](const std::string& text) {
            given.emplace_back(option.name, text);
            return option.take(text);
        });
    // The cap is passed as a function rather than a number: at this point nothing has been parsed,
    // so a number would be the cap of the default streams.
    AddExperimentOptions(*app, command.experiment, [&info] { return LastReplication(info); });

    if (!ParseCommandLine(*app, arguments, error)) return std::nullopt;
    if (const auto unknown = app->remaining(); !unknown.empty()) {
        error = "unknown argument \"" + unknown.front() + "\"";
        return std::nullopt;
    }
    // Help returns before the options are checked against each other, so a combination that would
    // be refused does not keep the usage from being shown.
    if (command.help) return command;
    // A trace, CSV files and a coupling to a server belong to one run of the model.
    error = CheckExperimentOptions(command.experiment, *app, command.run.until, LastReplication(info),
                                   {"--trace", "--csv-dir", "--server"});
    if (!error.empty()) return std::nullopt;
    command.run.warmup = command.experiment.warmup;
    command.run.replication = command.experiment.replication;
    // Asked only now, since the model's options may have picked the streams.
    if (info.streams) command.run.streams = info.streams();
    // An option given twice counts with its last value, here as in the replications.
    for (std::size_t i = 0; i < given.size(); ++i) {
        bool later = false;
        for (std::size_t j = i + 1; j < given.size(); ++j) later = later || given[j].first == given[i].first;
        // An entry is kept only if the same name does not come again. From --a 1, --b 2, --a 3 the
        // result is --b 2 --a 3.
        if (!later) command.modelArguments.insert(command.modelArguments.end(), {given[i].first, given[i].second});
    }
    // Aggregating runs no model, so there is nothing for the model to check. The second argument
    // tells the model whether a batch of replications is asked for.
    if (info.check && command.experiment.aggregate.empty()) {
        error = info.check(command.run, command.experiment.replications > 0);
        if (!error.empty()) return std::nullopt;
    }
    return command;
}

// The model's options go in with the values that were accepted, and a warm-up of 0 is left out.
// Options such as --json, --trace or the number of replications are not passed on: the result
// describes a single quiet run.
std::vector<std::string> ReplicationArguments(const BatchCommand& command, std::int32_t replication) {
    std::vector<std::string> arguments{"--quiet", "--until", ShortestNumber(command.run.until)};
    if (command.run.warmup > 0) arguments.insert(arguments.end(), {"--warmup", ShortestNumber(command.run.warmup)});
    arguments.insert(arguments.end(), command.modelArguments.begin(), command.modelArguments.end());
    arguments.insert(arguments.end(), {"--replication", std::to_string(replication)});
    return arguments;
}

namespace {

// A time as a reader writes it: 100000 rather than 1e+05.
std::string TimeText(double time) {
    // Whole times from 0 to below 1E15 fit a long long exactly. A time such as 2.5, and 1E15
    // itself, go to ShortestNumber.
    if (time == std::floor(time) && time < 1E15) return std::to_string(static_cast<long long>(time));
    return ShortestNumber(time);
}

} // namespace

// The synopsis and the list of explanations are built side by side from the same options, the
// model's first, then the common ones, those of experiments and --help.
std::string BatchUsage(const BatchProgramInfo& info) {
    const std::string& program = info.name;
    // Seven is the length of "Usage: ", so continuation lines start just behind the program's
    // name. For a name of 11 letters the indent is 18, which leaves 70 of the 88 columns for
    // options.
    const std::string indent(program.size() + 7, ' ');
    // The model's options on lines of their own, as many to a line as fit.
    std::string modelOptions;
    std::string line;
    std::vector<UsageEntry> entries;
    for (const ModelOption& option : info.options) {
        const std::string shown = " [" + option.name + " " + option.value + "]";
        // The test for an empty line lets an option too long for any line stand on its own;
        // without it a blank line would be put out first.
        if (!line.empty() && indent.size() + line.size() + shown.size() > 88) {
            modelOptions += indent + line + "\n";
            line.clear();
        }
        line += shown;
        entries.push_back({option.name + " " + option.value, option.help});
    }
    // Puts out the last line, which the loop leaves unfinished.
    if (!line.empty()) modelOptions += indent + line + "\n";
    const std::vector<UsageEntry> common{
        {"--until T", "stop time of the run, 0 to 1E15 (default " + TimeText(info.defaultUntil) +
                          "); beyond 1E15 the clock can no longer advance reliably by steps of 1"},
        {"--trace FILE", "write every trace line, \"is current now\" lines included, to FILE (- for standard "
                         "output); an existing FILE is replaced (emptied) once the other arguments are checked "
                         "and the run starts"},
        {"--csv-dir DIR", "write each collection's observations to DIR/<title>.csv, as they come (under a "
                          "temporary name, put in place at the end of the run)"},
        {"--json", "print the summary as one JSON object on one line, ending with how the run went: "
                   "\"run\": {\"until\", \"warmup\", \"ended\" (\"stop time\", \"signal\" or \"server\"), "
                   "\"warmup_reached\"" +
                   std::string(info.streams ? ", and \"streams\" when the options picked random streams other "
                                              "than the model's default"
                                            : "") +
                   "}"},
        {"--quiet", "no progress line: after 5 s of running, standard error otherwise shows the time reached, "
                    "events per second and the time left (rewritten in place on a terminal, a new line once a "
                    "minute elsewhere); likewise for a batch of replications"},
        {"--server HOST", "couple the run to the coordinating simulation server at HOST (a name or address, "
                          "with :PORT when it does not listen on 52623): the server's greeting sets the start "
                          "time, and every event waits for its go-ahead"},
    };
    entries.insert(entries.end(), common.begin(), common.end());
    // Quotes the fixed maximum and not LastReplication, so the text does not depend on the options
    // read so far.
    const std::vector<UsageEntry> experiment = ExperimentUsageEntries(info.maxReplication);
    entries.insert(entries.end(), experiment.begin(), experiment.end());
    entries.push_back({"--help", "show this text"});

    std::string text = "Usage: " + program + " [--until T] [--trace FILE|-] [--csv-dir DIR] [--json] [--quiet]\n" +
                       indent + " [--server HOST[:PORT]] [--warmup T]\n" + modelOptions + indent +
                       " [--replications N [--first R] [--jobs J] | --replication r]\n" + "       " + program +
                       " --aggregate FILE... [--json] [--quiet]\n\n" + info.purpose + "\n\n" +
                       UsageLines(entries, 17, 88) +
                       "\n--trace, --csv-dir and --server are for one run: --replications refuses them.\n";
    if (!info.notes.empty()) text += info.notes;
    // The raw string begins with a line break, which leaves a blank line after the text before it.
    text += R"(
SIGINT (Ctrl-C), SIGTERM or SIGHUP ends the run at the current time: the summary, the CSV
files and the trace up to that time are still written, and the summary says the run was
stopped. It ends a batch of replications with the report of those that ended. A second
signal ends the program at once. --aggregate refuses summaries of stopped runs and of runs
of other lengths or warm-ups than the first.

Exit codes: 0 the run ended at its stop time; 1 a folder or file cannot be written
(refused before the run where that can be seen) or writing the summary, a CSV file or
the trace failed, or a summary to aggregate cannot be read or does not match the others;
2 bad arguments; 130, 143, 129 the run was ended by SIGINT, SIGTERM, SIGHUP (128 + the
signal's number); 3 the server could not be reached or closed the connection, and the run
ended where it was; 255 an error of the model. A batch of replications that one of them
fails ends with that replication's exit code.
)";
    return text;
}

} // namespace orvek
