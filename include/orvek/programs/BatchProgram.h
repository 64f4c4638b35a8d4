#pragma once
// The batch program of any model: its `main` describes the model and hands over, and
// RunBatchProgram reads the command line every model's batch program shares (run length,
// trace, CSV files, server, replications run in parallel, warm-up, aggregation of
// summaries), adds the model's own options, runs the model and prints its summary.
//
//     class Shop : public orvek::BatchModel {
//     public:
//         explicit Shop(const orvek::BatchRun& run);  // builds and starts the model
//         ~Shop() override;                            // takes it down
//     };
//
//     int main(int argc, char** argv) {
//         orvek::BatchProgramInfo info;
//         info.name = "shop-batch";
//         info.purpose = "Runs the shop without a window and prints a summary.";
//         info.make = [](const orvek::BatchRun& run) { return std::make_unique<Shop>(run); };
//         return orvek::RunBatchProgram(argc, argv, info);
//     }

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvek {

class OrvekCollection;

// How a run ended: at its stop time, or earlier.
enum class RunEnd {
    StopTime, // the clock reached the stop time (or nothing was left to happen)
    Signal,   // a stop signal (SIGINT, SIGTERM, SIGHUP) ended it at the clock
    Server,   // the server was lost or refused, and the run ended where it was
};

// One run of a model: what was asked for, and, once it has ended, how it went.
struct BatchRun {
    double until = 0;                        // the stop time
    double warmup = 0;                       // statistics count from here on; 0: no warm-up
    std::optional<std::int32_t> replication; // --replication r; none: the plain run (streams of 0)
    // The family of random streams, when the model's options picked one other than its
    // default ("counter"); empty otherwise. The summary says it.
    std::string streams;

    // Known once the run has ended, for the summary.
    double clock = 0;
    unsigned long long activations = 0;
    RunEnd end = RunEnd::StopTime;
    bool warmupReached = true; // false when the run ended before its warm-up did

    std::int32_t Streams() const { return replication.value_or(0); }
};

// A model as the batch program runs it. The program's root makes it after the kernel and
// the library, with the clock at the start time, and destroys it first: its constructor
// builds and starts the model, its destructor takes it down.
class BatchModel {
public:
    virtual ~BatchModel() = default;

    // The end of the warm-up: every statistic starts afresh at the clock, the model's state
    // stays. By default every queue, resource and collection of the library.
    virtual void ResetStatistics();
    // The collections --csv-dir writes, each to "<its title>.csv". By default every one.
    virtual std::vector<OrvekCollection*> Collections();
    // The summary printed at the end of the run, as a table or as one JSON object on one
    // line (its text). By default the summary of every queue, resource and collection.
    // The program adds how the run ended (to the table only when it ended early).
    virtual std::string SummaryTable(const BatchRun& run);
    virtual std::string SummaryJson(const BatchRun& run);
};

// One option of a model's own: "--servers c" and what it does.
struct ModelOption {
    std::string name;  // "--servers"
    std::string value; // "c": what the usage calls its value
    std::string help;  // what it does, for the usage
    // Reads the option's value; returns why it is refused ("--servers needs a whole number,
    // not \"x\""), or empty.
    std::function<std::string(const std::string& value)> take;
};

struct BatchProgramInfo {
    std::string name;    // "halvo-batch": the usage and every message start with it
    std::string purpose; // one sentence for the usage
    std::string modelName;
    double defaultUntil = 100000;
    // The highest replication the model has random streams for (0: --replication 0 only).
    std::int32_t maxReplication = 0;
    // For a model whose options pick its streams (seeded ones, or counter-based ones with no
    // cap): the highest replication once its options are read. The usage shows
    // maxReplication, the cap without them.
    std::function<std::int32_t()> lastReplication;
    // For such a model: the family its options picked, when not its default ("counter"),
    // else empty (see BatchRun::streams).
    std::function<std::string()> streams;
    std::vector<ModelOption> options;
    // Why the options read do not go together for this model (a run longer than its streams
    // allow, parameters that make no stable model), or empty; `run` holds the run length,
    // warm-up and replication asked for, `replications` whether a batch of them was.
    std::function<std::string(const BatchRun& run, bool replications)> check;
    // A paragraph of the usage about the model (its parameters, its streams); may be empty.
    std::string notes;
    // Builds the model for `run` (its replication picks its random streams).
    std::function<std::unique_ptr<BatchModel>(const BatchRun& run)> make;
};

// The whole program: returns its exit code (see the usage, --help).
int RunBatchProgram(int argc, char** argv, const BatchProgramInfo& info);

} // namespace orvek
