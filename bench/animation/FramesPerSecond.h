#pragma once
// Frames per second of `frames` calls of `frame`, each given its number (0, 1, ...).

#include <chrono>
#include <concepts>

namespace orvek::bench {

template <typename Frame> double FramesPerSecond(int frames, Frame&& frame) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        if constexpr (std::invocable<Frame&, int>)
            frame(i);
        else
            frame();
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    return frames / seconds.count();
}

} // namespace orvek::bench
