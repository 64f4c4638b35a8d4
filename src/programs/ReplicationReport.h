#pragma once
// The report over replications: the mean of every number that the replications' JSON
// summaries hold, with its 95% confidence interval (Student t), in a table or as JSON.
//
// Any model's summary will do: the first one added sets its shape (objects, arrays, numbers,
// texts), and every later one must have the same shape and the same texts (the names of its
// queues and collections). A number may be null in some summaries (a statistic that had no
// value in that run); it is averaged over the summaries that have it. A top-level
// "replication" is the replication's number: it is not averaged, and no number may come twice.
// A top-level "run" says how the run went ({"until", "warmup", "ended", "warmup_reached"}):
// it is not averaged either, a run that did not reach its stop time is refused, and every
// summary must have the length and warm-up of the first, and its random streams ("streams",
// when a model's options picked other than its default; the report then names them).
//
//     ReplicationReport report;
//     for (const auto& summary : ReadSummaries(file, "runs.jsonl")) report.Add(summary);
//     std::cout << report.ToTable();

#include <nlohmann/json.hpp>

#include <cstdint>
#include <istream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvek {

inline constexpr double ReportConfidence = 0.95;

// The mean of one number over the replications that have it.
struct Estimate {
    std::int64_t count = 0;
    double mean = 0;
    double standardDeviation = 0; // of the values (0 below two)
    // Of the 95% interval: t(0.975, count - 1) * standardDeviation / sqrt(count); NaN below two
    // values, where there is no interval.
    double HalfWidth() const;
};

class ReplicationReport {
public:
    // Adds one replication's summary (a JSON object). Throws std::invalid_argument, saying
    // where and why, when its shape or texts differ from the first summary's or its
    // replication number came before; the report is then as it was. The messages read on
    // from the summary's name: "does not match the first summary at /queues/0/name: ...".
    void Add(const nlohmann::ordered_json& summary);

    std::size_t Count() const { return rows_.size(); }
    // The numbers the summaries gave, lowest first.
    const std::set<std::int64_t>& Replications() const { return numbers_; }

    // The first summary's shape with every number replaced by {"mean", "half_width", "n"}
    // (null where there is none), under {"replications", "numbers", "confidence", "statistics"}.
    nlohmann::ordered_json ToJson() const;
    // One line per number: its place in the summary, the mean, the half-width and the count.
    std::string ToTable() const;

private:
    struct RunLength {
        double until;
        double warmup;
        std::string streams; // the family of random streams, when not the model's default
        bool operator==(const RunLength&) const = default;
    };
    // The length of the run `summary` is of (none when it does not say); throws for a run
    // that was stopped or did not reach its warm-up.
    static std::optional<RunLength> CheckedRun(const nlohmann::ordered_json& summary);

    // One summary's numbers, in the order of the labels (nullopt for null).
    struct Row {
        std::int64_t order; // its replication number, or after all numbered ones
        std::vector<std::optional<double>> values;
    };
    std::vector<Estimate> Estimates() const;
    nlohmann::ordered_json Replace(const nlohmann::ordered_json& shape,
                                   const std::vector<Estimate>& estimates, std::size_t& leaf, bool top) const;

    nlohmann::ordered_json shape_;
    std::vector<std::string> labels_; // "queues Lock avg_wait"
    // Kept in the order of the replication numbers, so that the report comes out the same to
    // the last digit whatever order the summaries were added in.
    std::vector<Row> rows_;
    std::set<std::int64_t> numbers_;
    std::optional<RunLength> length_; // of the first summary
};

// How deep a summary may nest objects and arrays (the ship lock's nests three levels).
inline constexpr int MaxSummaryDepth = 64;

// Every JSON value in `input` (one or more, one after the other as JSON lines are): each must
// be an object nested at most MaxSummaryDepth levels. Throws std::invalid_argument naming
// `name` for anything else.
std::vector<nlohmann::ordered_json> ReadSummaries(std::istream& input, const std::string& name);
// The same from the whole text of a file, already read.
std::vector<nlohmann::ordered_json> ReadSummaryText(std::string text, const std::string& name);

} // namespace orvek
