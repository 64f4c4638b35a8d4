/*
 * Works on whatever is registered when a call comes in, namely the ring of queues, the current
 * library's resources and the list of collections, and keeps no copy of its own between calls.
 */
#include <orvek/programs/BatchProgram.h>

#include <orvek/collections/CollectionList.h>
#include <orvek/collections/OrvekCollection.h>
#include <orvek/collections/RunSummary.h>
#include <orvek/library/ElementRegistries.h>
#include <orvek/library/Library.h>
#include <orvek/library/OrvekQueue.h>
#include <orvek/library/OrvekResource.h>

namespace orvek {

void BatchModel::ResetStatistics() {
    const TQueueLink& ring = QueueRing();
    // The ring closes on `ring` itself, which serves only as start and end mark: a ring with
    // nothing else in it ends the loop at once.
    for (const TQueueLink* link = ring.Next(); link != &ring; link = link->Next())
        link->Queue()->ResetStatistics();
    for (OrvekResource* resource : CurrentLibrary().resources)
        resource->ResetStatistics();
    for (OrvekCollection* collection : CollectionList())
        collection->ClearValues();
}

std::vector<OrvekCollection*> BatchModel::Collections() {
    std::vector<OrvekCollection*> collections;
    for (OrvekCollection* collection : CollectionList())
        collections.push_back(collection);
    return collections;
}

std::string BatchModel::SummaryTable(const BatchRun&) {
    return RunSummaryTable();
}

std::string BatchModel::SummaryJson(const BatchRun&) {
    return RunSummaryJson();
}

} // namespace orvek
