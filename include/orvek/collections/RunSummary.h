#pragma once
// The end-of-run summary of any model: the clock and the activations, every model queue (in
// the order of creation) with the statistics of the queue view and more, and every
// collection with its statistics, as a table or as JSON. Every number is written at full
// precision: the shortest text that reads back as the same double, with '.' as the decimal
// separator. Queue averages are brought up to the clock without changing the queues.
//
//     RunSimulation();
//     std::cout << orvek::RunSummaryTable();   // or RunSummaryJson()

#include <string>

namespace orvek {

std::string RunSummaryTable();
// One JSON object: {"clock", "activations", "queues": [...], "collections": [...]}; values
// that do not exist (the shortest wait before any departure, the extremes of an empty
// collection) are null.
std::string RunSummaryJson();

// The shortest text that reads back as `value`; "null" for infinities and NaN (JSON has none).
std::string ShortestNumber(double value);
// `text` as a JSON string: quotes and backslashes escaped, control characters as \u00XX.
std::string JsonString(const std::string& text);

} // namespace orvek
