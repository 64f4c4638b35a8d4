#pragma once
// The replications of the ship lock model: independent runs, numbered from 0, each with
// random streams of its own.

#include <cstdint>

namespace halvo {

// The highest replication number the model has random streams for.
inline constexpr std::int32_t MaxReplication = 999;

} // namespace halvo
