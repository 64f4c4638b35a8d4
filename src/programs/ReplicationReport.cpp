/*
 * Combines the JSON summaries of several replications into a mean and a confidence half-width for
 * each number in them. The reading functions turn text into JSON objects; Add checks each against
 * the first one accepted, whose layout, labels and run length become the pattern, and keeps its
 * numbers as a flat row. The estimates are then computed column by column, and go back into the
 * first summary's layout for JSON or beside its labels for the table. Position ties these
 * together: Walk and Replace must visit the numbers in the same order, so that an index means the
 * same statistic in labels, rows and estimates.
 */
#include "programs/ReplicationReport.h"

#include "programs/StudentT.h"

#include <orvek/collections/RunSummary.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace orvek {
namespace {

using Json = nlohmann::ordered_json;

// The key of a summary's replication number.
constexpr const char* ReplicationKey = "replication";
constexpr const char* RunKey = "run"; // how the run went: its length, warm-up and end

std::string Shown(const Json& value) {
    return value.dump();
}

// The name by which an element of an array is known in a label: its "name" or "title", or
// its place.
std::string ElementLabel(const Json& element, std::size_t index) {
    if (element.is_object()) {
        for (const char* key : {"name", "title"}) {
            const auto found = element.find(key);
            if (found != element.end() && found->is_string()) return found->get<std::string>();
        }
    }
    return std::to_string(index);
}

std::string Joined(const std::string& label, const std::string& part) {
    return label.empty() ? part : label + " " + part;
}

// Walks `value` along `shape`: appends every number's value (nullopt for null) to `values`
// and, with `labels`, its label. Throws std::invalid_argument at the first difference.
void Walk(const Json& value, const Json& shape, const std::string& where, const std::string& label, bool top,
          std::vector<std::optional<double>>& values, std::vector<std::string>* labels) {
    // Throws on every call, so the code after a failed check never runs with a value of the wrong
    // kind.
    const auto differs = [&](const std::string& what) {
        throw std::invalid_argument("does not match the first summary at " + (where.empty() ? "/" : where) +
                                    ": " + what);
    };
    // Numbers and nulls are interchangeable: JsonLine writes NaN as null, so a statistic may have
    // a value in one replication and none in another. A null still takes its place in the row, or
    // the later values would shift to the wrong labels.
    if (shape.is_number() || shape.is_null()) {
        if (value.is_number())
            values.push_back(value.get<double>());
        else if (value.is_null())
            values.emplace_back();
        else
            differs("a number was expected, not " + Shown(value));
        if (labels) labels->push_back(label);
        return;
    }
    if (shape.is_object()) {
        if (!value.is_object()) differs("an object was expected, not " + Shown(value));
        // Keys are compared in both directions, new ones here and missing ones below, but not
        // their order. The values are collected in the order of the shape, so a summary with its
        // members arranged differently still fills the same columns.
        for (const auto& [key, inner] : value.items())
            if (!shape.contains(key)) differs("\"" + key + "\" is new");
        for (const auto& [key, inner] : shape.items()) {
            // These two describe the run and are not statistics to average. They are skipped at
            // the top level only; a nested member with such a name is treated like the others.
            if (top && (key == ReplicationKey || key == RunKey)) continue;
            const auto found = value.find(key);
            if (found == value.end()) differs("\"" + key + "\" is missing");
            Walk(*found, inner, where + "/" + key, Joined(label, key), false, values, labels);
        }
        return;
    }
    if (shape.is_array()) {
        if (!value.is_array()) differs("an array was expected, not " + Shown(value));
        if (value.size() != shape.size())
            differs(std::to_string(value.size()) + " entries instead of " + std::to_string(shape.size()));
        // Labels come from the first summary's element while the error path uses the index: in
        // {"queues": [{"name": "desk", "mean": 2}]} the number 2 is labelled "queues desk mean"
        // and located at /queues/0/mean.
        for (std::size_t i = 0; i < shape.size(); ++i)
            Walk(value[i], shape[i], where + "/" + std::to_string(i),
                 Joined(label, ElementLabel(shape[i], i)), false, values, labels);
        return;
    }
    // Texts and truth values name things: they must be the same in every replication.
    if (value != shape) differs(Shown(value) + " instead of " + Shown(shape));
}

// The place of the first bracket or brace that opens level `depth` + 1 of `text`, or npos.
// Brackets inside strings do not count; the text need not be valid JSON.
std::size_t DeeperThan(const std::string& text, int depth) {
    int level = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and expose the brackets behind it.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // For depth 1, "[[" returns 1, the place of the second bracket.
            if (++level > depth) return i;
        } else if ((c == ']' || c == '}') && level > 0) {
            // Surplus closing brackets are ignored. Letting the level go below zero would allow
            // that many extra levels to open unnoticed later on.
            --level;
        }
    }
    return std::string::npos;
}

// Six significant digits for the table, so 1234567 shows as 1.23457e+06; NaN stands for "no value"
// and shows as a dash.
std::string Number(double value) {
    if (std::isnan(value)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

} // namespace

// Returns the run's length, warm-up and streams, or nothing when the summary has no "run" member.
// Throws when the member is malformed, or when the run stopped early or ended before its warm-up,
// since such statistics cover a different span of time.
std::optional<ReplicationReport::RunLength> ReplicationReport::CheckedRun(const Json& summary) {
    const auto found = summary.find(RunKey);
    if (found == summary.end()) return std::nullopt; // a summary from before runs said how they went
    const Json& run = *found;
    // A missing member, and any member looked up in a "run" that is not an object, comes back as
    // run.end(), which the condition below tests before it looks at the type.
    const auto member = [&run](const char* key) { return run.is_object() ? run.find(key) : run.end(); };
    const auto until = member("until");
    const auto warmup = member("warmup");
    const auto ended = member("ended");
    const auto reached = member("warmup_reached");
    if (!run.is_object() || until == run.end() || !until->is_number() || warmup == run.end() ||
        !warmup->is_number() || ended == run.end() || !ended->is_string() || reached == run.end() ||
        !reached->is_boolean())
        throw std::invalid_argument("has a \"run\" without \"until\", \"warmup\", \"ended\" and "
                                    "\"warmup_reached\": " + Shown(run));
    const std::string end = ended->get<std::string>();
    if (end != "stop time")
        throw std::invalid_argument("is of a run stopped before its stop time (ended: \"" + end +
                                    "\"): only runs that reached their stop time are averaged");
    if (!reached->get<bool>())
        throw std::invalid_argument("is of a run that ended before its warm-up did: only runs that reached "
                                    "their stop time are averaged");
    // Optional, unlike the four members above: without it the name is left empty, which Add
    // reports as the model's default.
    const auto streams = member("streams");
    if (streams != run.end() && !streams->is_string())
        throw std::invalid_argument("has a \"run\" whose \"streams\" is not a name: " + Shown(run));
    return RunLength{until->get<double>(), warmup->get<double>(),
                     streams == run.end() ? std::string() : streams->get<std::string>()};
}

// Half the width of the two-sided Student t interval, with count - 1 degrees of freedom. At a
// confidence of 0.95 the quantile asked for is 0.975, leaving 2.5% on each side; 5 values with a
// standard deviation of 2 give 2.776 * 2 / sqrt(5), about 2.48.
double Estimate::HalfWidth() const {
    // One value says nothing about the spread; NaN becomes null in the JSON report and a dash in
    // the table.
    if (count < 2) return std::numeric_limits<double>::quiet_NaN();
    const double t = StudentTQuantile(0.5 + ReportConfidence / 2, static_cast<int>(count - 1));
    return t * standardDeviation / std::sqrt(static_cast<double>(count));
}

// Every check comes before the members are changed, so a summary refused with
// std::invalid_argument leaves the report as it was and the caller can go on with others. Keep new
// checks above the first assignment to a member.
void ReplicationReport::Add(const Json& summary) {
    if (!summary.is_object()) throw std::invalid_argument("is not a JSON object: " + Shown(summary));
    std::optional<std::int64_t> number;
    if (const auto found = summary.find(ReplicationKey); found != summary.end()) {
        if (!found->is_number_integer() || found->get<std::int64_t>() < 0)
            throw std::invalid_argument("has a \"replication\" that is not a whole number of 0 or more: " +
                                        Shown(*found));
        number = found->get<std::int64_t>();
        // Counting one replication twice would narrow the interval without adding any information.
        if (numbers_.count(*number))
            throw std::invalid_argument("repeats replication " + std::to_string(*number));
    }
    const bool first = rows_.empty();
    // An unnumbered summary gets the highest order and so sorts behind the numbered ones.
    Row row{number.value_or(std::numeric_limits<std::int64_t>::max()), {}};
    std::vector<std::string> labels;
    // The first summary is walked along itself, which cannot differ but collects the labels; later
    // ones are walked along the stored shape and need none.
    Walk(summary, first ? summary : shape_, "", "", true, row.values, first ? &labels : nullptr);
    const std::optional<RunLength> length = CheckedRun(summary);
    if (!first && length.has_value() != length_.has_value())
        throw std::invalid_argument(length ? "says how its run went (\"run\"), unlike the first summary"
                                           : "does not say how its run went (\"run\"), unlike the first summary");
    const auto family = [](const RunLength& run) {
        return run.streams.empty() ? std::string("the model's default") : "\"" + run.streams + "\"";
    };
    // Tested before the general comparison, whose message names only the stop time and the warm-up
    // and would show two identical runs when just the streams differ.
    if (!first && length && length->until == length_->until && length->warmup == length_->warmup &&
        length->streams != length_->streams)
        throw std::invalid_argument("drew from the random streams " + family(*length) + ", the first summary from " +
                                    family(*length_) + ": only runs alike are averaged");
    if (!first && length && !(*length == *length_))
        throw std::invalid_argument("ran until " + ShortestNumber(length->until) + " with a warm-up of " +
                                    ShortestNumber(length->warmup) + ", the first summary until " +
                                    ShortestNumber(length_->until) + " with a warm-up of " +
                                    ShortestNumber(length_->warmup) + ": only runs alike are averaged");
    if (first) {
        length_ = length;
        shape_ = summary;
        labels_ = std::move(labels);
    }
    // After the rows with a lower or the same order: unnumbered summaries keep theirs.
    const auto place = std::upper_bound(rows_.begin(), rows_.end(), row.order,
                                        [](std::int64_t order, const Row& r) { return order < r.order; });
    // Numbered rows are kept in ascending order, so replications added as 3, 1, 2 are summed as 1,
    // 2, 3 and rounding does not depend on the order of arrival.
    rows_.insert(place, std::move(row));
    if (number) numbers_.insert(*number);
}

// Computes one estimate per label in two passes, the mean first and then the squared deviations
// from it. Nulls are left out, so each statistic has its own count: 4, null and 8 give a count of
// 2, a mean of 6 and a standard deviation of sqrt(8 / 1), about 2.83.
std::vector<Estimate> ReplicationReport::Estimates() const {
    std::vector<Estimate> estimates(labels_.size());
    for (std::size_t i = 0; i < estimates.size(); ++i) {
        // In extended precision, whose range takes the sum and the squares of any doubles:
        // numbers near the largest double average to what they are, not to infinity.
        Estimate& e = estimates[i];
        long double sum = 0;
        for (const Row& row : rows_) {
            if (!row.values[i]) continue;
            ++e.count;
            sum += *row.values[i];
        }
        // No replication gave a value, and the division below needs at least one.
        if (e.count == 0) continue;
        const long double mean = sum / e.count;
        long double squares = 0;
        for (const Row& row : rows_)
            if (row.values[i]) squares += (*row.values[i] - mean) * (*row.values[i] - mean);
        e.mean = static_cast<double>(mean);
        // Dividing by count - 1 gives the sample standard deviation; a single value would divide
        // by zero, so it gets 0.
        e.standardDeviation = e.count > 1 ? static_cast<double>(std::sqrt(squares / (e.count - 1))) : 0;
    }
    return estimates;
}

// Rebuilds the first summary with an object of mean, half-width and count in place of each number
// or null. `leaf` is shared by the whole recursion and advances once per number; the order of the
// visit and the two keys skipped at the top must stay as in Walk, or estimates would land under
// the wrong names.
Json ReplicationReport::Replace(const Json& shape, const std::vector<Estimate>& estimates, std::size_t& leaf,
                                bool top) const {
    if (shape.is_number() || shape.is_null()) {
        const Estimate& e = estimates[leaf++];
        const double halfWidth = e.HalfWidth();
        Json replaced = Json::object();
        // A statistic that was null in all replications keeps a null mean with n = 0, so it is not
        // mistaken for a mean of 0.
        replaced["mean"] = e.count > 0 ? Json(e.mean) : Json();
        replaced["half_width"] = std::isnan(halfWidth) ? Json() : Json(halfWidth);
        replaced["n"] = e.count;
        return replaced;
    }
    if (shape.is_object()) {
        Json replaced = Json::object();
        for (const auto& [key, inner] : shape.items())
            if (!(top && (key == ReplicationKey || key == RunKey))) replaced[key] = Replace(inner, estimates, leaf, false);
        return replaced;
    }
    if (shape.is_array()) {
        Json replaced = Json::array();
        for (const Json& inner : shape)
            replaced.push_back(Replace(inner, estimates, leaf, false));
        return replaced;
    }
    // Texts and truth values are copied, Walk having made sure that they are equal in all the
    // summaries.
    return shape;
}

nlohmann::ordered_json ReplicationReport::ToJson() const {
    Json report = Json::object();
    report["replications"] = rows_.size();
    // Holds only the numbers that were given, so it can be shorter than the count of replications.
    report["numbers"] = numbers_;
    report["confidence"] = ReportConfidence;
    if (length_ && !length_->streams.empty()) report["streams"] = length_->streams;
    std::size_t leaf = 0;
    // Before any summary is added there is no shape to fill, and the statistics are null.
    report["statistics"] = rows_.empty() ? Json() : Replace(shape_, Estimates(), leaf, true);
    return report;
}

std::string ReplicationReport::ToTable() const {
    const std::size_t count = rows_.size();
    std::string text = "Means over " + std::to_string(count) + " replication" + (count == 1 ? "" : "s") +
                       " with their 95% confidence intervals (Student t)\n";
    if (length_ && !length_->streams.empty()) text += "Random streams: " + length_->streams + "\n";
    // The length of the heading "statistic", the least the first column can take.
    std::size_t width = 9;
    for (const std::string& label : labels_)
        width = std::max(width, label.size());
    char line[512];
    std::snprintf(line, sizeof line, "%-*s %14s %14s %6s\n", static_cast<int>(width), "statistic", "mean",
                  "+/-", "n");
    text += line;
    const std::vector<Estimate> estimates = Estimates();
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        const Estimate& e = estimates[i];
        // Appended to the string directly, since a label has no fixed limit and the line buffer
        // has; only the three numeric columns go through the buffer.
        text += labels_[i] + std::string(width - labels_[i].size(), ' ');
        std::snprintf(line, sizeof line, " %14s %14s %6lld\n",
                      Number(e.count > 0 ? e.mean : std::numeric_limits<double>::quiet_NaN()).c_str(),
                      Number(e.HalfWidth()).c_str(), static_cast<long long>(e.count));
        text += line;
    }
    return text;
}

// Takes in the whole stream before parsing, because the nesting check needs the complete text. An
// empty stream is no error and gives no summaries.
std::vector<Json> ReadSummaries(std::istream& input, const std::string& name) {
    std::string text{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    if (input.bad()) throw std::invalid_argument(name + ": cannot be read");
    return ReadSummaryText(std::move(text), name);
}

std::vector<Json> ReadSummaryText(std::string text, const std::string& name) {
    // What is read and reported goes through the values recursively: a hostile file nested
    // a million levels deep must be refused before it can exhaust the stack.
    if (const std::size_t at = DeeperThan(text, MaxSummaryDepth); at != std::string::npos)
        throw std::invalid_argument(name + ": nests deeper than " + std::to_string(MaxSummaryDepth) +
                                    " levels at byte " + std::to_string(at + 1));
    std::istringstream values(std::move(text));
    std::vector<Json> summaries;
    // Each pass reads one value and leaves the stream behind it, so summaries may be one to a
    // line, spread over several lines or directly next to each other.
    for (;;) {
        // Trailing blanks are skipped before the test for the end; otherwise a final newline would
        // be parsed as one more, broken summary.
        values >> std::ws;
        if (values.peek() == std::char_traits<char>::eof()) break;
        Json value;
        try {
            values >> value;
        } catch (const Json::exception& error) {
            // Summaries are counted from 1 in messages: after two good ones, the failure is
            // reported as summary 3. The parser's exception becomes std::invalid_argument, the
            // type the other refusals here use.
            throw std::invalid_argument(name + ": summary " + std::to_string(summaries.size() + 1) +
                                        " is not JSON: " + error.what());
        }
        if (!value.is_object())
            throw std::invalid_argument(name + ": summary " + std::to_string(summaries.size() + 1) +
                                        " is not a JSON object");
        summaries.push_back(std::move(value));
    }
    return summaries;
}

} // namespace orvek
