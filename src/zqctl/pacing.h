#pragma once
// Waiting for the next reading of a unit (status --watch, the monitor): asleep until then,
// awake at least every 100 ms to see a stop asked for.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace zqctl {

inline void SleepUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>& stop) {
    using Clock = std::chrono::steady_clock;
    for (auto now = Clock::now(); !stop && now < until; now = Clock::now())
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - now, std::chrono::milliseconds(100)));
}

}  // namespace zqctl
