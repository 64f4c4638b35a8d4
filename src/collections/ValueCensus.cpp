/*
 * Groups doubles under 32-bit keys by dropping their low bits, and turns a key back into the
 * middle of its group.
 */
#include <orvek/collections/ValueCensus.h>

#include <bit>

namespace orvek {

std::uint32_t ValueCensus::Key(double value) {
    return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(value) >> DroppedBits);
}

double ValueCensus::Middle(std::uint32_t key) {
    const std::uint64_t lower = std::uint64_t{key} << DroppedBits;
    return std::bit_cast<double>(lower | (std::uint64_t{1} << (DroppedBits - 1)));
}

} // namespace orvek
