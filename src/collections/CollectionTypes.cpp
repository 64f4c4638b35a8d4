/*
 * Turns a value into a class number, counted from 1 at the origin and held within the given
 * limits.
 */
#include <orvek/collections/CollectionTypes.h>

#include <cmath>

namespace orvek {

std::int64_t ClassIndex(double value, double origin, double width, std::int64_t lowest,
                        std::int64_t highest) {
    if (highest < lowest) highest = lowest;
    double k = 1;
    if (width != 0) {
        const double quotient = (value - origin) / width;
        if (std::isnan(quotient)) return lowest;
        // With origin 0 and width 2, value 7 gives 3.5, hence class 4.
        k = std::trunc(quotient) + 1;
    }
    // Compared as doubles, because casting a double outside the integer's range is undefined.
    if (k <= static_cast<double>(lowest)) return lowest;
    if (k >= static_cast<double>(highest)) return highest;
    return static_cast<std::int64_t>(k);
}

} // namespace orvek
