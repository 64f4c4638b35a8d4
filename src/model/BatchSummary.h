#pragma once
// The end-of-run summary of the headless program: every model queue with the columns of
// the queue view and every collection with its statistics, as a table (with the decimals
// of the desktop views) or as JSON (one object on one line, so that the summaries of many
// runs make JSON lines). Its fields are halvo-batch's and stay as they are; a model of its
// own uses the full-precision RunSummary of collections/RunSummary.h.

#include <cstdint>
#include <string>
#include <vector>

namespace orvek {
class OrvekQueue;
class OrvekCollection;
} // namespace orvek

namespace halvo {

struct BatchSummary {
    double clock = 0;
    unsigned long long activations = 0;
    std::vector<const orvek::OrvekQueue*> queues;
    std::vector<const orvek::OrvekCollection*> collections;
};

std::string SummaryTable(const BatchSummary& summary);
std::string SummaryJson(const BatchSummary& summary);

} // namespace halvo
