#pragma once
// Small types shared by the kernel and everything built on it.

#include <cstdint>

namespace orvek {

inline constexpr double Never = 1.7E307; // time of no event
inline constexpr double NoTime = -1.0;   // no break time, no interrupt request, no remaining time
// The latest time a run may be given: near 2^53 (9.007E15) adding 1 no longer changes a
// double; at 1E15 a step of 1 is still exact with a margin of three binary digits.
inline constexpr double LatestTime = 1E15;

enum TRunState : std::uint8_t { rsIdle, rsEnded, rsInterrupted, rsRunning, rsStepping };

enum TElementStatus : std::uint8_t {
    esData,
    esClaiming,
    esPassive,
    esInterrupted,
    esScheduledOnTime,
    esScheduledOnState,
    esCurrent
};

} // namespace orvek
