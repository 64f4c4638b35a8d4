#pragma once
// Small types shared by the kernel and everything built on it.

#include <cstdint>

namespace orvek {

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
