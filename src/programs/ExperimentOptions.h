#pragma once
// The options that run a model as replications, shared by the model programs: many
// replications as separate processes, one replication with its JSON summary, the combination
// of such summaries, and a warm-up before the statistics count. Each program adds them to its
// command line and checks them once it has read the line.
//
//     auto app = orvek::NewCommandLine("halvo-batch");
//     orvek::ExperimentOptions experiment;
//     orvek::AddExperimentOptions(*app, experiment, [] { return halvo::MaxReplication; });
//     ... ParseCommandLine(*app, arguments, error) ...
//     error = orvek::CheckExperimentOptions(experiment, *app, until, halvo::MaxReplication,
//                                           {"--trace", "--csv-dir"});

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
} // namespace CLI

namespace orvek {

struct ExperimentOptions {
    std::int32_t replications = 0;           // --replications N: 0 = not a batch of replications
    std::int32_t first = 0;                  // --first R: the first replication of the batch
    std::int32_t jobs = 0;                   // --jobs J: replications at a time; 0 = one per processor
    std::optional<std::int32_t> replication; // --replication r: that replication alone, JSON summary
    std::vector<std::string> aggregate;      // --aggregate FILE...: summaries to combine; "-" = stdin
    double warmup = 0;                       // --warmup T: statistics count from T on
};

inline constexpr std::int32_t MaxJobs = 256;

// Adds --replications, --first, --jobs, --replication, --aggregate and --warmup to `app`,
// read into `options`. Each value is checked as it is read, against what it can be on its
// own (replication numbers 0 to `maxReplication()`, the highest the model has random streams
// for, asked when the value is read: options added before these are read before them); a
// refused value ends the parse with its message (see ParseCommandLine).
void AddExperimentOptions(CLI::App& app, ExperimentOptions& options, std::function<std::int32_t()> maxReplication);

// Why the options given on the command line `app` has read do not go together, or empty
// when they do. `until` is the run's stop time (the warm-up ends before it);
// `oneRunOptions` are the program's options that only make sense for one run (a trace, CSV
// files), refused with --replications. --aggregate runs nothing, so it goes with no option
// but --json and --quiet (and --help).
std::string CheckExperimentOptions(const ExperimentOptions& options, const CLI::App& app, double until,
                                   std::int32_t maxReplication,
                                   const std::vector<std::string>& oneRunOptions = {});

// One option in a usage text: "--jobs J" and what it does.
struct UsageEntry {
    std::string option;
    std::string text;
};

// The entries of the options above for a program's usage text.
std::vector<UsageEntry> ExperimentUsageEntries(std::int32_t maxReplication);

// `entries` as usage lines: each option indented by two, its text from `column` on (on the
// next line when the option reaches it), wrapped at word boundaries to at most `width`
// characters a line.
std::string UsageLines(const std::vector<UsageEntry>& entries, std::size_t column, std::size_t width);

} // namespace orvek
