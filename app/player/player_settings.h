// The player settings and their state on the player settings screen: hardware acceleration,
// auto play, the buffer size and the decoder, read once, each written at once when it changes,
// and the start channel with its removal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace valdora::player {

inline constexpr std::string_view kHardwareAccelKey = "hardware_accel";

inline constexpr std::int64_t kBufferSizeChoices[] = {32, 64, 128, 256};
inline constexpr std::string_view kDecoderChoices[] = {"auto", "hw", "sw"};

// The `t` key of a decoder value's label: "hw" and "sw" their own, anything else Auto.
[[nodiscard]] std::string_view decoderLabelKey(std::string_view mode);

// "32 MB": a buffer size as the screen shows it.
[[nodiscard]] std::string bufferSizeText(std::int64_t megabytes);

class PlayerSettingsState {
public:
    explicit PlayerSettingsState(platform::SettingsStore& store) : m_store(store) {}

    // `_loadSettings`: the stored values, defaults where missing; a stored buffer size is kept
    // as it is, a decoder value other than "hw" or "sw" reads as "auto".
    void load();

    // Each sets the field and stores it when it differs from the field; returns whether it did.
    bool setHardwareAccel(bool on);
    bool setAutoPlay(bool on);
    bool setBufferSizeMb(std::int64_t megabytes);
    bool setDecoderMode(std::string_view mode);
    // `_clearStartChannel`.
    void clearStartChannel();

    [[nodiscard]] bool hardwareAccel() const { return m_hardwareAccel; }
    [[nodiscard]] bool autoPlay() const { return m_autoPlay; }
    [[nodiscard]] std::int64_t bufferSizeMb() const { return m_bufferSizeMb; }
    [[nodiscard]] const std::string& decoderMode() const { return m_decoderMode; }
    [[nodiscard]] const std::optional<std::string>& startChannelName() const {
        return m_startChannelName;
    }
    // The index of the stored buffer size among the four choices; none for another size.
    [[nodiscard]] std::optional<std::size_t> bufferSizeChoice() const;
    [[nodiscard]] std::optional<std::size_t> decoderChoice() const;

private:
    platform::SettingsStore& m_store;
    bool m_hardwareAccel = true;
    bool m_autoPlay = true;
    std::int64_t m_bufferSizeMb = 32;
    std::string m_decoderMode = "auto";
    std::optional<std::string> m_startChannelName;
};

}  // namespace valdora::player
