// The wall clock every unit reads, so a test can place "now" at any hour of any day.
#pragma once

#include <chrono>
#include <cstdint>

namespace valdora::platform {

using WallClock = std::chrono::system_clock;

// The system's time, moved by the offset a test has set (the program never sets one).
[[nodiscard]] WallClock::time_point wallNow();

// wallNow() in milliseconds since the Unix epoch.
[[nodiscard]] std::int64_t wallNowMs();

// Moves every later wallNow() by `offset`; safe to call while workers read the clock.
void setWallClockOffset(WallClock::duration offset);

}  // namespace valdora::platform
