/*
 * Adds one process-wide atomic offset to the system clock; the millisecond reading is built on the
 * shifted time, so both move together.
 */
#include "platform/clock.h"

#include <atomic>

namespace valdora::platform {

namespace {
// Counted in the clock's own ticks, not milliseconds.
std::atomic<WallClock::rep> g_offset{0};
}  // namespace

WallClock::time_point wallNow() {
    return WallClock::now() + WallClock::duration(g_offset.load(std::memory_order_relaxed));
}

std::int64_t wallNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(wallNow().time_since_epoch())
        .count();
}

void setWallClockOffset(WallClock::duration offset) {
    g_offset.store(offset.count(), std::memory_order_relaxed);
}

}  // namespace valdora::platform
