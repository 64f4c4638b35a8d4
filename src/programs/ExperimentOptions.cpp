/*
 * Registers the options for replications, warm-up and aggregation, checks how they combine, and
 * words their usage text. The work falls into two stages: while the line is parsed, callbacks
 * check each value alone and store it in ExperimentOptions; afterwards CheckExperimentOptions
 * looks at which options were given together, which no single callback can see. Refusals of the
 * first stage travel as CLI::ValidationError, those of the second as a returned message. The usage
 * part stands apart and needs no parsed line.
 */
#include "programs/ExperimentOptions.h"

#include "programs/CommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <sstream>

namespace orvek {
namespace {

// Adds option `name` taking one value, which `read` checks and stores; it returns false to
// refuse it with "<name> needs <what()>, not "<value>"".
template <typename What, typename Read>
void AddChecked(CLI::App& app, const std::string& name, What what, Read read) {
    // The callback runs during parsing, long after AddChecked has returned, so it holds copies of
    // `name`, `what` and `read`. ParseCommandLine catches the error and passes its text on
    // unchanged, which is why the message must be complete here.
    app.add_option_function<std::string>(name, [name, what, read](const std::string& value) {
        if (!read(value)) throw CLI::ValidationError(name + " needs " + what() + ", not \"" + value + "\"");
    });
}

// A time: a finite number of 0 or more.
bool ParseTime(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so `stop == end` refuses "10s"; it
    // also accepts "inf" and "nan", which isfinite turns away. "-5" is refused only after it was
    // stored: `value` counts only when the result is true.
    return !text.empty() && error == std::errc() && stop == end && std::isfinite(value) && value >= 0;
}

// `value` for a message: a whole number as one ("100000", not "1e+05"), any other number
// with every digit that tells it.
std::string Number(double value) {
    // Below 1E15 a whole double converts to long long exactly. Infinity equals its own truncation
    // but fails the size test, and so goes to to_chars.
    if (std::trunc(value) == value && std::fabs(value) < 1E15)
        return std::to_string(static_cast<long long>(value));
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

} // namespace

// `options` is captured by reference and must outlive the parsing of `app`. `maxReplication` is
// copied and called only when a value is checked or refused, so the limit need not be known at
// registration.
void AddExperimentOptions(CLI::App& app, ExperimentOptions& options, std::function<std::int32_t()> maxReplication) {
    const auto last = [maxReplication] { return std::to_string(maxReplication()); };
    AddChecked(app, "--replications",
               [maxReplication] { return "a whole number from 1 to " + std::to_string(maxReplication() + 1LL); },
               [&options, maxReplication](const std::string& text) {
                   // Replications are numbered from 0, so the count may be one more than the last
                   // number: a last replication of 99 allows 100.
                   return ParseWholeNumber(text, 1, maxReplication() + 1LL, options.replications);
               });
    AddChecked(app, "--first", [last] { return "a whole number from 0 to " + last(); },
               [&options, maxReplication](const std::string& text) {
                   return ParseWholeNumber(text, 0, maxReplication(), options.first);
               });
    AddChecked(
        app, "--jobs", [] { return "a whole number from 1 to " + std::to_string(MaxJobs); },
        [&options](const std::string& text) { return ParseWholeNumber(text, 1, MaxJobs, options.jobs); });
    AddChecked(app, "--replication", [last] { return "a whole number from 0 to " + last(); },
               [&options, maxReplication](const std::string& text) {
                   std::int32_t r = 0;
                   // Read into `r` first, so that options.replication is assigned only for an
                   // accepted number.
                   if (!ParseWholeNumber(text, 0, maxReplication(), r)) return false;
                   options.replication = r;
                   return true;
               });
    AddChecked(app, "--warmup", [] { return std::string("a time of 0 or more"); },
               [&options](const std::string& text) { return ParseTime(text, options.warmup); });
    // TakeAll replaces the TakeLast that NewCommandLine sets as default: the files of a repeated
    // --aggregate add up.
    app.add_option_function<std::vector<std::string>>(
           "--aggregate",
           [&options](const std::vector<std::string>& files) {
               // An option right after --aggregate is taken as its first file: it is an option
               // forgotten, not a file named so (./--name would be one).
               for (const std::string& file : files)
                   if (file.empty() || file.starts_with("--"))
                       throw CLI::ValidationError("--aggregate needs file names or -, not \"" + file + "\"");
               options.aggregate = files;
           })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// Call it after parsing, since it relies on the counts in `app` and the values in `options`. It
// returns the first conflict found, or an empty string when there is none.
std::string CheckExperimentOptions(const ExperimentOptions& options, const CLI::App& app, double until,
                                   std::int32_t maxReplication,
                                   const std::vector<std::string>& oneRunOptions) {
    const auto given = [&app](const std::string& name) { return OptionGiven(app, name); };
    if (given("--aggregate")) {
        // Goes through all options registered in `app`, the model's own included, so a new option
        // is refused beside --aggregate unless it is named here.
        for (const CLI::Option* option : app.get_options()) {
            const std::string name = option->get_name();
            if (option->count() == 0 || name == "--aggregate" || name == "--json" || name == "--quiet" ||
                name == "--help")
                continue;
            return "--aggregate cannot be used with " + name +
                   ": it combines finished replications and runs nothing (only --json and --quiet go with "
                   "it)";
        }
        return {};
    }
    const bool batch = given("--replications");
    for (const char* name : {"--first", "--jobs"})
        if (given(name) && !batch) return std::string(name) + " can only be used with --replications";
    if (batch && given("--replication")) return "--replication cannot be used with --replications";
    if (batch) {
        // Widened before adding, so the sum cannot overflow 32 bits. First 90 with 20 replications
        // ends at 109, which a model whose last is 99 refuses.
        const long long lastOfBatch = static_cast<long long>(options.first) + options.replications - 1;
        if (lastOfBatch > maxReplication)
            return "--first " + std::to_string(options.first) + " and --replications " +
                   std::to_string(options.replications) + " reach replication " +
                   std::to_string(lastOfBatch) + ", beyond the model's last, " +
                   std::to_string(maxReplication);
        // A name that `app` does not know counts as not given, so the list may hold options this
        // program lacks.
        for (const std::string& name : oneRunOptions)
            if (given(name)) return name + " cannot be used with --replications: it is for one run";
    }
    // A warm-up equal to the stop time is refused too, as nothing would be left to report.
    if (given("--warmup") && !(options.warmup < until))
        return "--warmup needs a time below the stop time " + Number(until) + ", not " +
               Number(options.warmup);
    return {};
}

// The limits come from the values the checks use, but defaults and rules are plain words here, to
// be kept in step by hand.
std::vector<UsageEntry> ExperimentUsageEntries(std::int32_t maxReplication) {
    const std::string last = std::to_string(maxReplication);
    return {
        {"--replications N",
         "run replications R..R+N-1 as separate processes, --jobs at a time, and print the mean of every "
         "statistic with its 95% confidence interval (Student t)"},
        {"--first R", "the first replication R of --replications, 0 to " + last + " (default 0)"},
        {"--jobs J", "replications run at a time, 1 to " + std::to_string(MaxJobs) +
                         " (default: as many as there are processors)"},
        {"--replication r", "run replication r (0 to " + last + ") alone and print its JSON summary"},
        {"--aggregate FILE...",
         "combine JSON summaries of replications (one or more per file, - for standard input) into the "
         "same report as --replications; only --json and --quiet go with it"},
        {"--warmup T",
         "reset every queue's statistics and clear every collection at time T (below the stop time); "
         "report only what follows"},
    };
}

std::string UsageLines(const std::vector<UsageEntry>& entries, std::size_t column, std::size_t width) {
    std::string out;
    for (const UsageEntry& entry : entries) {
        std::string line = "  " + entry.option;
        // With `column` 20, "  --jobs J" (10 characters) shares its line with the text, while "
        // --aggregate FILE..." (21) gets a line of its own, keeping at least two blanks between
        // the two.
        if (line.size() + 2 > column) {
            out += line + "\n";
            line.clear();
        }
        std::istringstream words(entry.text);
        bool first = true; // every line holds at least one word
        for (std::string word; words >> word; first = false) {
            // A word too long for `width` is not split: it stands first on its line and runs over.
            if (!first && line.size() + 1 + word.size() > width) {
                out += line + "\n";
                line.clear();
                first = true;
            }
            if (first) {
                // Pads the option's line and an emptied continuation line alike, so the text
                // starts at `column` in both.
                line.resize(column, ' ');
                line += word;
            } else {
                line += " " + word;
            }
        }
        // The loop writes a line only when the next word does not fit, so the last one is still
        // pending here.
        out += line + "\n";
    }
    return out;
}

} // namespace orvek
