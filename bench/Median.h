#pragma once
// The median of the timed runs that the benchmarks print.

#include <algorithm>
#include <vector>

namespace orvek::bench {

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace orvek::bench
