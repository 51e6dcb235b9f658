// Counted wake lock for transfers: the screen stays awake while any holder runs. The app layer
// sets the hooks at start-up (the desktop inhibit call); without hooks only the count is kept.
#pragma once

#include <functional>

namespace valdora::media {

struct WakeLockHooks {
    std::function<void()> on;   // first holder arrived
    std::function<void()> off;  // last holder left
};

// Main loop only.
void setWakeLockHooks(WakeLockHooks hooks);
void acquireWakeLock();
// Does nothing when no holder is left.
void releaseWakeLock();
[[nodiscard]] int wakeLockCount();

}  // namespace valdora::media
