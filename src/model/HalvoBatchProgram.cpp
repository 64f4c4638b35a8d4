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
    explicit HalvoBatchModel(const orvek::BatchRun& run) : model_(run.Streams()) {}

    void ResetStatistics() override { model_.ResetStatistics(); }
    std::vector<orvek::OrvekCollection*> Collections() override {
        std::vector<orvek::OrvekCollection*> collections;
        for (auto& collection : model_.ModelCollections)
            collections.push_back(collection.get());
        return collections;
    }
    std::string SummaryTable(const orvek::BatchRun& run) override { return halvo::SummaryTable(Summary(run)); }
    std::string SummaryJson(const orvek::BatchRun& run) override { return halvo::SummaryJson(Summary(run)); }

private:
    BatchSummary Summary(const orvek::BatchRun& run) const {
        const HalvoModel& model = model_;
        BatchSummary summary;
        summary.clock = run.clock;
        summary.activations = run.activations;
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
    info.check = [](const orvek::BatchRun& run, bool replications) -> std::string {
        if ((replications || run.replication) && run.until > ReplicationUntil)
            return "--until needs a time of at most 1E6 with --replication or --replications: a longer run "
                   "could draw into the next replication's random numbers";
        return {};
    };
    info.notes = "Replication 0 is the plain run; replication r draws from the model's seeds jumped on by\nr x " +
                 std::to_string(ReplicationJump) +
                 " draws, so replications share no random numbers in runs of up to --until 1E6,\n"
                 "the longest that --replication and --replications take.\n"
                 "The JSON summary: {\"clock\", \"activations\",\n"
                 " \"queues\": [{\"name\", \"length\", \"avg_length\", \"max_length\", \"total_passed\", \"direct\",\n"
                 "             \"avg_wait\", \"max_wait\"}],\n"
                 " \"collections\": [{\"title\", \"count\", \"mean\", \"std\", \"q95\", \"max\"}], \"run\"}\n";
    info.make = [](const orvek::BatchRun& run) { return std::make_unique<HalvoBatchModel>(run); };
    return info;
}

} // namespace halvo
