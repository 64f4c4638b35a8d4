/*
 * Turns the state of the queues, resources and collections at the current clock into a text table
 * or a JSON object. Three row builders read the model and give each element a row of cells, each
 * cell holding its JSON form and its table form side by side. Table and Objects then lay out such
 * rows with the help of the column lists, so both reports draw on the same values. The two report
 * functions require the kernel before they read anything.
 */
#include <orvek/collections/RunSummary.h>

#include <orvek/collections/CollectionList.h>
#include <orvek/collections/OrvekCollection.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/KernelTypes.h>
#include <orvek/kernel/Statements.h>
#include <orvek/kernel/TextFormat.h>
#include <orvek/library/ElementRegistries.h>
#include <orvek/library/Library.h>
#include <orvek/library/OrvekQueue.h>
#include <orvek/library/OrvekResource.h>
#include "kernel/ModelError.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace orvek {
namespace {

// Columns and cells are matched by position alone: Table and Objects read row[i] for every i below
// the number of columns, unchecked. A column added to a list therefore needs its cell at the same
// place in the row builder.
struct Column {
    const char* name;   // in the JSON objects
    const char* header; // of the table
};

constexpr Column QueueColumns[] = {
    {"name", "Name"},           {"length", "Length"},          {"avg_length", "Avg.Lgth"},
    {"min_length", "Min.Lgth"}, {"max_length", "Max.Lgth"},    {"total_passed", "Tot.Passed"},
    {"direct", "Direct"},       {"avg_wait", "Avg. WT"},       {"min_wait", "Min. WT"},
    {"max_wait", "Max. WT"},    {"statistics_start", "Since"},
};
constexpr Column ResourceColumns[] = {
    {"name", "Resource"}, {"capacity", "Capacity"},       {"in_use", "In use"},
    {"avg_in_use", "Avg.InUse"}, {"utilisation", "Util."}, {"acquisitions", "Acquired"},
};
constexpr Column CollectionColumns[] = {
    {"title", "Collection"}, {"count", "Count"}, {"mean", "Avg"}, {"std", "Std"},
    {"q95", "95%"},          {"min", "Min"},     {"max", "Max"},
};

struct Cell {
    std::string json; // the value as JSON writes it
    std::string text; // as the table shows it
};
using Row = std::vector<Cell>;

Cell Text(const std::string& text) {
    return {JsonString(text), text};
}
// NaN and infinity come back from ShortestNumber as "null", which the table shows as "-".
Cell Number(double value) {
    const std::string text = ShortestNumber(value);
    return {text, text == "null" ? "-" : text};
}
Cell Count(std::int64_t value) {
    return {std::to_string(value), std::to_string(value)};
}
Cell Missing() {
    return {"null", "-"};
}

std::vector<Row> QueueSummaryRows() {
    std::vector<Row> rows;
    // Tested before the ring is asked for; until the registries have started there are no queue
    // rows.
    if (!ElementRegistriesStarted()) return rows;
    const TQueueLink& ring = QueueRing();
    // The ring is circular and its own link stands for no queue, so the walk starts behind that
    // link and ends on coming back to it.
    for (const TQueueLink* link = ring.Next(); link != &ring; link = link->Next()) {
        const OrvekQueue& q = *link->Queue();
        // The minimum wait is a number only once something has passed the queue; before that it
        // reads null in JSON and "-" in the table.
        rows.push_back({Text(q.Name()), Count(q.Length()), Number(q.AvgLengthUntilNow()), Count(q.MinLength()),
                        Count(q.MaxLength()), Count(q.TotalPassed()), Count(q.DirectCount()),
                        Number(q.AvgWaitingTime()),
                        q.TotalPassed() > 0 ? Number(q.MinWaitingTime()) : Missing(),
                        Number(q.MaxWaitingTime()), Number(q.StatisticsStart())});
    }
    return rows;
}

// Averages up to the clock; the claimants' waits are in the resource's queue's row.
std::vector<Row> ResourceSummaryRows() {
    std::vector<Row> rows;
    // Without a current library there are no rows, which leaves the resource part out of both
    // reports.
    if (const Library* library = Library::Current()) {
        for (const OrvekResource* r : library->resources)
            rows.push_back({Text(r->Name()), Count(r->Capacity()), Count(r->InUse()), Number(r->AvgInUse()),
                            Number(r->Utilisation()), Count(r->Acquisitions())});
    }
    return rows;
}

std::vector<Row> CollectionSummaryRows() {
    std::vector<Row> rows;
    for (const OrvekCollection* c : CollectionList()) {
        // An empty collection has no smallest or largest value to show, so both cells are marked
        // missing.
        const bool any = c->Count() > 0;
        rows.push_back({Text(c->Title()), Count(c->Count()), Number(c->Mean()),
                        Number(c->StandardDeviation()), Number(c->Quantile(95)),
                        any ? Number(c->SmallestY()) : Missing(), any ? Number(c->LargestY()) : Missing()});
    }
    return rows;
}

// The first column left-aligned, the others right-aligned, each as wide as its widest cell,
// two blanks between them.
template <std::size_t N> std::string Table(const Column (&columns)[N], const std::vector<Row>& rows) {
    std::size_t widths[N];
    for (std::size_t i = 0; i < N; ++i)
        widths[i] = std::string(columns[i].header).size();
    for (const Row& row : rows)
        for (std::size_t i = 0; i < N; ++i)
            widths[i] = std::max(widths[i], row[i].text.size());
    auto line = [&](auto cellOf) {
        std::string text;
        for (std::size_t i = 0; i < N; ++i) {
            const std::string cell = cellOf(i);
            // This cannot wrap below zero, because widths[i] already covers the header and every
            // cell of the column. Width 8 and cell "12" give six blanks, put after the cell in the
            // first column and before it in the others.
            const std::string blanks(widths[i] - cell.size(), ' ');
            text += i == 0 ? cell + blanks : "  " + blanks + cell;
        }
        // Drops padding at the end of a line, such as that of an empty last cell.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text + "\n";
    };
    std::string out = line([&](std::size_t i) { return std::string(columns[i].header); });
    for (const Row& row : rows)
        out += line([&](std::size_t i) { return row[i].text; });
    return out;
}

// Writes an array with one object per row, or "[]" without rows. Values go in as they are, since a
// cell's JSON form already carries its own quotes and escapes.
template <std::size_t N> std::string Objects(const Column (&columns)[N], const std::vector<Row>& rows) {
    std::string out = "[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out += r ? ", {" : "{";
        for (std::size_t i = 0; i < N; ++i)
            out += std::string(i ? ", " : "") + "\"" + columns[i].name + "\": " + rows[r][i].json;
        out += "}";
    }
    return out + "]";
}

} // namespace

// JSON has no notation for NaN or infinity, so these become null.
std::string ShortestNumber(double value) {
    return std::isfinite(value) ? ShortestText(value) : "null";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            // The unsigned cast below keeps bytes from 0x80 up, as in UTF-8 text, from counting as
            // control characters where char is signed.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A model without resources has no resource table and no "resources" field.
std::string RunSummaryTable() {
    RequireKernelFor("RunSummaryTable");
    const std::vector<Row> resources = ResourceSummaryRows();
    return "Clock " + ShortestNumber(Now()) + " after " + std::to_string(ActivationCount()) +
           " activations\n\n" + Table(QueueColumns, QueueSummaryRows()) + "\n" +
           (resources.empty() ? "" : Table(ResourceColumns, resources) + "\n") +
           Table(CollectionColumns, CollectionSummaryRows());
}

std::string RunSummaryJson() {
    RequireKernelFor("RunSummaryJson");
    // Built once, because the rows are both tested for emptiness and written out.
    const std::vector<Row> resources = ResourceSummaryRows();
    // The comma before "resources" belongs to the optional part, so the object stays well formed
    // without it.
    return "{\"clock\": " + ShortestNumber(Now()) +
           ", \"activations\": " + std::to_string(ActivationCount()) +
           ", \"queues\": " + Objects(QueueColumns, QueueSummaryRows()) +
           (resources.empty() ? "" : ", \"resources\": " + Objects(ResourceColumns, resources)) +
           ", \"collections\": " + Objects(CollectionColumns, CollectionSummaryRows()) + "}\n";
}

} // namespace orvek
