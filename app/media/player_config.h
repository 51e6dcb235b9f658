// What every player is configured with: the user's decoder and buffer settings, the libmpv
// "hwdec" value they give, the video output configuration, and safe release of a player.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/task.h"

namespace valdora::media {

inline constexpr std::string_view kDecoderModeKey = "decoder_mode";
inline constexpr std::string_view kBufferSizeMbKey = "buffer_size_mb";
inline constexpr std::int64_t kDefaultBufferSizeMb = 32;

// What the helpers need of a player; the libmpv player implements it.
class PlayerControl {
public:
    virtual ~PlayerControl() = default;
    // The libmpv property as text; throws when the player cannot answer.
    virtual platform::Task<std::string> propertyText(std::string name) = 0;
    virtual platform::Task<void> stop() = 0;
    // Frees every resource; the player answers nothing afterwards.
    virtual platform::Task<void> release() = 0;
};

struct VideoControllerConfig {
    std::string hwdec;
    bool hardwareAcceleration = true;
    double scale = 1.0;
};

// "hw" or "sw" when "decoder_mode" holds exactly that, else "auto".
platform::Task<std::string> getDecoderMode();

// "no" for mode "sw" or from the second codec retry on; "auto-safe" otherwise.
[[nodiscard]] std::string resolveHwdec(std::string_view mode, int codecRetry = 0);

[[nodiscard]] VideoControllerConfig buildVideoControllerConfig(std::string hwdec);

// "buffer_size_mb" (32 when absent) in bytes; a value too large for the product saturates.
platform::Task<std::int64_t> _getBufferSizeBytes();

// Puts the trimmed "hwdec-current" of `player` into `activeHwdec` when it is not empty; a
// player that cannot answer leaves it as it is.
platform::Task<void> recordActiveHwdec(std::shared_ptr<PlayerControl> player);

// Stops, then releases; a failure of either step is swallowed and the release still runs.
platform::Task<void> disposePlayerSafely(std::shared_ptr<PlayerControl> player);

}  // namespace valdora::media
