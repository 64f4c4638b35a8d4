#pragma once
// The replications of the ship lock model: independent runs, numbered from 0, each with
// random streams of its own.

#include <cstdint>

namespace halvo {

// Replication 0 draws from the model's own seeds (those of the desktop program); replication
// r from each of them jumped on by r * ReplicationJump draws. The three seeds lie on three
// different cycles of the generator, so no two streams of one replication ever meet; the
// shortest cycle (the ship lengths', 2^27 draws, as its seed is even) holds MaxReplication + 1
// jumps and 240,000 draws more, so replications 0 to MaxReplication do not overlap as long as
// each takes fewer than ReplicationJump draws from a stream: one draw per ship, and a ship
// comes every 20 time units on average. ReplicationUntil keeps a run at 50,000 ships
// expected, far below that. The jump is odd, and the one of all odd numbers near 2^27 / 1000
// whose multiplier spreads the pairs of neighbouring replications' numbers most evenly (the
// generator's lattice test).
inline constexpr std::int32_t MaxReplication = 999;
inline constexpr std::int64_t ReplicationJump = 131319;
inline constexpr double ReplicationUntil = 1E6;

// The seed of replication `replication` for the model's seed `seed`.
std::int32_t ReplicationSeed(std::int32_t seed, std::int32_t replication);

// The family of random streams a run draws from: the model's seeds (the default, and the
// only one of the desktop program: its trace and statistics are fixed by them), or
// counter-based streams for long studies, with no cap on replications or run length.
enum class StreamFamily { Seeded, Counter };
// The counter-based streams' model seed; the arrivals, the ship lengths and the sides draw
// from streams 1, 2 and 3 of it, replication r from replication r of each.
inline constexpr std::uint64_t CounterSeed = 520623;
// The highest replication of counter-based streams (any that --replications can number).
inline constexpr std::int32_t MaxCounterReplication = 2147483646;

} // namespace halvo
