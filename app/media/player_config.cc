/*
 * Reads the decoder and buffer settings and turns them into values for a player, publishes the
 * decoder a running player really uses, and shuts a player down. The coroutines that work on a
 * player take their shared pointer by value, which keeps it alive while they are suspended.
 */
#include "app/media/player_config.h"

#include <limits>

#include "app/base/app_notifiers.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace valdora::media {

platform::Task<std::string> getDecoderMode() {
    auto mode = platform::settings().getString(kDecoderModeKey);
    if (mode && (*mode == "hw" || *mode == "sw")) {
        co_return *mode;
    }
    co_return std::string("auto");
}

// "hw" and "auto" give the same result, and the first codec retry still keeps "auto-safe".
std::string resolveHwdec(std::string_view mode, int codecRetry) {
    if (mode == "sw" || codecRetry >= 2) {
        return "no";
    }
    return "auto-safe";
}

VideoControllerConfig buildVideoControllerConfig(std::string hwdec) {
    return VideoControllerConfig{std::move(hwdec), true, 1.0};
}

platform::Task<std::int64_t> _getBufferSizeBytes() {
    auto megabytes = platform::settings().getInt(kBufferSizeMbKey).value_or(kDefaultBufferSizeMb);
    std::int64_t bytes = 0;
    // On overflow the stored product has wrapped around, so it is replaced by the limit on the
    // side of the setting's sign.
    if (__builtin_mul_overflow(megabytes, std::int64_t{1024 * 1024}, &bytes)) {
        bytes = megabytes < 0 ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
    }
    co_return bytes;
}

platform::Task<void> recordActiveHwdec(std::shared_ptr<PlayerControl> player) {
    std::string value;
    try {
        value = platform::text::trim(co_await player->propertyText("hwdec-current"));
    } catch (...) {
        co_return;
    }
    if (!value.empty()) {
        base::activeHwdec().set(value);
    }
}

platform::Task<void> disposePlayerSafely(std::shared_ptr<PlayerControl> player) {
    if (!player) {
        co_return;
    }
    // Each step has its own try block; in a shared one, a throw from stop() would skip release().
    try {
        co_await player->stop();
    } catch (...) {
    }
    try {
        co_await player->release();
    } catch (...) {
    }
}

}  // namespace valdora::media
