#pragma once
// How many observations had each value, to a 4096th of the value's size: what a histogram
// is counted from anew (other classes, another figure) once the observations themselves
// are no longer kept. A class edge then splits at most the one narrow class it cuts through,
// and the census holds a few thousand entries per power of two the values span, however
// many observations there are.

#include <cstdint>
#include <unordered_map>

namespace orvek {

class ValueCensus {
public:
    void Count(double value, std::int64_t times = 1) { counts_[Key(value)] += times; }
    void Clear() { std::unordered_map<std::uint32_t, std::int64_t>().swap(counts_); }
    bool Empty() const { return counts_.empty(); }

    // Calls `visit(value, count)` for each narrow class, with the value in its middle.
    template <typename Visit> void ForEach(Visit&& visit) const {
        for (const auto& [key, count] : counts_)
            visit(Middle(key), count);
    }

private:
    static constexpr int DroppedBits = 40; // of the 52 bits of the fraction, 12 are kept
    static std::uint32_t Key(double value);
    static double Middle(std::uint32_t key);

    std::unordered_map<std::uint32_t, std::int64_t> counts_;
};

} // namespace orvek
