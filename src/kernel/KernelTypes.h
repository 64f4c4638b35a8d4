#pragma once
// Small types shared by the kernel and everything built on it.

#include <cstdint>

namespace orvek {

inline constexpr double Never = 1.7E307; // time of no event
inline constexpr double NoTime = -1.0;   // no break time, no interrupt request, no remaining time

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
