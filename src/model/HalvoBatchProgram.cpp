/*
 * Describes the ship lock model to the general batch program as a set of texts, limits and
 * callbacks, with an adapter that holds one model and gathers its summary. The callbacks share the
 * chosen stream family through a shared pointer, which keeps it alive after the function has
 * returned. The --streams reader writes it and the others read it, so that option has to be read
 * before limits, checks or a model are asked for.
 */
#include "model/HalvoBatchProgram.h"

#include <orvek/collections/OrvekCollection.h>
#include "model/BatchSummary.h"
#include "model/HalvoReplications.h"
#include "model/HalvoUnit.h"

#include <memory>
#include <string>

namespace halvo {
namespace {

class HalvoBatchModel : public orvek::BatchModel {
public:
    HalvoBatchModel(const orvek::BatchRun& run, StreamFamily streams) : model_(run.Streams(), streams) {}

    void ResetStatistics() override { model_.ResetStatistics(); }
    // The model keeps ownership, so these pointers are good only while this object lives.
    std::vector<orvek::OrvekCollection*> Collections() override {
        std::vector<orvek::OrvekCollection*> collections;
        for (auto& collection : model_.ModelCollections)
            collections.push_back(collection.get());
        return collections;
    }
    std::string SummaryTable(const orvek::BatchRun& run) override { return halvo::SummaryTable(Summary(run)); }
    std::string SummaryJson(const orvek::BatchRun& run) override { return halvo::SummaryJson(Summary(run)); }

private:
    // Clock and activations come from the run, the rest from the model. The summary only borrows
    // its pointers and is used up within the call that asked for it.
    BatchSummary Summary(const orvek::BatchRun& run) const {
        const HalvoModel& model = model_;
        BatchSummary summary;
        summary.clock = run.clock;
        summary.activations = run.activations;
        // This order is also the order of the table's rows and of the JSON array.
        for (int q : {Lock, LeftArrivals, RightArrivals})
            summary.queues.push_back(model.ModelQueues[static_cast<std::size_t>(q)].get());
        for (auto& collection : model.ModelCollections)
            summary.collections.push_back(collection.get());
        return summary;
    }

    HalvoModel model_;
};

} // namespace

orvek::BatchProgramInfo HalvoBatchProgram() {
    orvek::BatchProgramInfo info;
    info.name = "halvo-batch";
    info.purpose = "Runs the ship lock model without a window and prints a summary.";
    info.modelName = "halvo";
    info.maxReplication = MaxReplication;
    // The family --streams picks, shared by the option, the checks and the model.
    const auto streams = std::make_shared<StreamFamily>(StreamFamily::Seeded);
    info.options = {
        {"--streams", "S",
         "the random streams: seeded (the model's seeds, the default) or counter (counter-based streams, for "
         "long studies: any replication, any run length)",
         [streams](const std::string& text) -> std::string {
             // An unknown word leaves the family as it was and returns the reason; an empty result
             // means accepted.
             if (text == "seeded")
                 *streams = StreamFamily::Seeded;
             else if (text == "counter")
                 *streams = StreamFamily::Counter;
             else
                 return "--streams needs seeded or counter, not \"" + text + "\"";
             return {};
         }},
    };
    // A callback, because the family is not yet chosen while this is filled in: the answer is 999
    // for seeded streams and 2147483646 for counter.
    info.lastReplication = [streams] {
        return *streams == StreamFamily::Counter ? MaxCounterReplication : MaxReplication;
    };
    info.streams = [streams] { return *streams == StreamFamily::Counter ? std::string("counter") : std::string(); };
    info.check = [streams](const orvek::BatchRun& run, bool replications) -> std::string {
        // Seeded replications lie a fixed number of draws apart, so a long run could reach the
        // next one; counter streams have no such distance to keep. With --replications, --until
        // 2E6 is refused here for seeded and accepted for counter.
        if (*streams == StreamFamily::Seeded && (replications || run.replication) && run.until > ReplicationUntil)
            return "--until needs a time of at most 1E6 with --replication or --replications: a longer run "
                   "could draw into the next replication's random numbers";
        return {};
    };
    info.notes = "Replication 0 is the plain run; replication r draws from the model's seeds jumped on by\nr x " +
                 std::to_string(ReplicationJump) +
                 " draws, so replications share no random numbers in runs of up to --until 1E6,\n"
                 "the longest that --replication and --replications take. With --streams counter,\n"
                 "replication r draws from counter-based streams of its own: replications 0 to " +
                 std::to_string(MaxCounterReplication) +
                 ",\nof any length (the summary says \"Random streams: counter\").\n"
                 "The JSON summary: {\"clock\", \"activations\",\n"
                 " \"queues\": [{\"name\", \"length\", \"avg_length\", \"max_length\", \"total_passed\", \"direct\",\n"
                 "             \"avg_wait\", \"max_wait\"}],\n"
                 " \"collections\": [{\"title\", \"count\", \"mean\", \"std\", \"q95\", \"max\"}], \"run\"}\n";
    // Reads the family when a model is made, not when this function runs, so that the choice made
    // by --streams takes effect.
    info.make = [streams](const orvek::BatchRun& run) { return std::make_unique<HalvoBatchModel>(run, *streams); };
    return info;
}

} // namespace halvo
