/*
 * Formats the figures of a run from one BatchSummary in two ways: as a table with rounded numbers
 * for reading, and as JSON with the numbers as the queues and collections give them. The
 * statistics are asked for during the call, so the objects pointed to must still exist and no
 * pointer may be null.
 */
#include "model/BatchSummary.h"

#include <orvek/collections/OrvekCollection.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/library/OrvekQueue.h>
#include "programs/JsonLine.h"

using namespace orvek;

namespace halvo {
namespace {

// Text that fills the column or is longer comes back whole, so a long name shifts its row instead
// of being cut. Pad("42", 8) gives six blanks and then 42.
std::string Pad(const std::string& text, std::size_t width, bool left = false) {
    if (text.size() >= width) return text;
    const std::string blanks(width - text.size(), ' ');
    return left ? text + blanks : blanks + text;
}

} // namespace

std::string SummaryTable(const BatchSummary& s) {
    std::string out =
        "Clock " + FormatFixed(s.clock, 2) + " after " + std::to_string(s.activations) + " activations\n\n";
    // The rows below repeat these widths, so both must change together: 32 + 8 + 10 + 10 + 12 + 8
    // + 12 + 12 = 104 characters.
    out += Pad("Name", 32, true) + Pad("Length", 8) + Pad("Avg.Lgth", 10) + Pad("Max.Lgth", 10) +
           Pad("Tot.Passed", 12) + Pad("Direct", 8) + Pad("Avg. WT", 12) + Pad("Max. WT", 12) + "\n";
    for (const OrvekQueue* q : s.queues) {
        out += Pad(q->Name(), 32, true) + Pad(std::to_string(q->Length()), 8) +
               Pad(FormatFixed(q->AvgLength(), 1), 10) + Pad(std::to_string(q->MaxLength()), 10) +
               Pad(std::to_string(q->TotalPassed()), 12) + Pad(std::to_string(q->DirectCount()), 8) +
               Pad(FormatFixed(q->AvgWaitingTime(), 2), 12) + Pad(FormatFixed(q->MaxWaitingTime(), 2), 12) +
               "\n";
    }
    out += "\n" + Pad("Collection", 36, true) + Pad("Count", 10) + Pad("Avg", 12) + Pad("Std", 12) +
           Pad("95%", 12) + Pad("Max", 12) + "\n";
    for (const OrvekCollection* c : s.collections) {
        out += Pad(c->Title(), 36, true) + Pad(std::to_string(c->Count()), 10) +
               Pad(FormatFixed(c->Mean(), 1), 12) + Pad(FormatFixed(c->StandardDeviation(), 1), 12) +
               Pad(FormatFixed(c->Quantile(95), 1), 12) + Pad(FormatFixed(c->LargestY(), 1), 12) + "\n";
    }
    return out;
}

std::string SummaryJson(const BatchSummary& s) {
    // Made an array from the start, so that a summary without queues gives [] and not null.
    nlohmann::ordered_json queues = nlohmann::ordered_json::array();
    for (const OrvekQueue* q : s.queues) {
        // Each inner pair starts with a string, which makes nlohmann build an object and not an
        // array of arrays.
        queues.push_back({{"name", q->Name()},
                          {"length", q->Length()},
                          {"avg_length", q->AvgLength()},
                          {"max_length", q->MaxLength()},
                          {"total_passed", q->TotalPassed()},
                          {"direct", q->DirectCount()},
                          {"avg_wait", q->AvgWaitingTime()},
                          {"max_wait", q->MaxWaitingTime()}});
    }
    nlohmann::ordered_json collections = nlohmann::ordered_json::array();
    for (const OrvekCollection* c : s.collections) {
        collections.push_back({{"title", c->Title()},
                               {"count", c->Count()},
                               {"mean", c->Mean()},
                               {"std", c->StandardDeviation()},
                               {"q95", c->Quantile(95)},
                               {"max", c->LargestY()}});
    }
    // An ordered object keeps its fields in the order they are added, which is the order the help
    // text shows.
    nlohmann::ordered_json summary = nlohmann::ordered_json::object();
    summary["clock"] = s.clock;
    summary["activations"] = s.activations;
    summary["queues"] = std::move(queues);
    summary["collections"] = std::move(collections);
    return JsonLine(summary);
}

} // namespace halvo
