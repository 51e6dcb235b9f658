/*
 * Counts holders and calls a hook only on the steps from 0 to 1 and from 1 to 0, so hooks set
 * while the count is 2 stay silent until the last release.
 */
#include "app/media/download_wake_lock.h"

#include <utility>

namespace valdora::media {

namespace {

WakeLockHooks g_hooks;
int g_count = 0;

}  // namespace

void setWakeLockHooks(WakeLockHooks hooks) {
    g_hooks = std::move(hooks);
}

void acquireWakeLock() {
    if (++g_count == 1 && g_hooks.on) {
        g_hooks.on();
    }
}

void releaseWakeLock() {
    if (g_count == 0) {
        return;
    }
    if (--g_count == 0 && g_hooks.off) {
        g_hooks.off();
    }
}

int wakeLockCount() {
    return g_count;
}

}  // namespace valdora::media
