/*
 * Keeps the player settings screen's copy of the stored settings and writes each change back. load
 * fills the fields from the store; from then on the setters compare with the fields and not with
 * the store, so load belongs before them. The choice functions turn the current values into
 * positions in the fixed choice lists, and the text helpers give what is shown for a value.
 */
#include "app/player/player_settings.h"

#include <algorithm>
#include <iterator>

#include "app/media/playback_options.h"
#include "app/media/player_config.h"
#include "app/player/player_marks.h"

namespace valdora::player {

std::string_view decoderLabelKey(std::string_view mode) {
    if (mode == "hw") {
        return "decoder_hw";
    }
    if (mode == "sw") {
        return "decoder_sw";
    }
    return "decoder_auto";
}

std::string bufferSizeText(std::int64_t megabytes) {
    return std::to_string(megabytes) + " MB";
}

namespace {

// Sets `field` to `value` and stores it with `write`, only when it changes.
template <typename T, typename Write>
bool storeIfChanged(T& field, T value, Write write) {
    // An unchanged value causes no write, and the false result tells the caller so.
    if (value == field) {
        return false;
    }
    // The value is moved into the field, so the write below must take the field: a moved-from
    // string may be empty.
    field = std::move(value);
    write(field);
    return true;
}

}  // namespace

void PlayerSettingsState::load() {
    m_hardwareAccel = m_store.getBool(kHardwareAccelKey).value_or(true);
    m_autoPlay = m_store.getBool(media::kAutoPlayKey).value_or(true);
    m_bufferSizeMb = m_store.getInt(media::kBufferSizeMbKey).value_or(media::kDefaultBufferSizeMb);
    auto mode = m_store.getString(media::kDecoderModeKey);
    // Only the field falls back to "auto"; the store is not rewritten by loading.
    m_decoderMode = mode && (*mode == "hw" || *mode == "sw") ? *mode : "auto";
    m_startChannelName = storedStartChannelName(m_store);
}

bool PlayerSettingsState::setHardwareAccel(bool on) {
    return storeIfChanged(m_hardwareAccel, on,
                          [&](bool v) { m_store.setBool(kHardwareAccelKey, v); });
}

bool PlayerSettingsState::setAutoPlay(bool on) {
    return storeIfChanged(m_autoPlay, on, [&](bool v) { m_store.setBool(media::kAutoPlayKey, v); });
}

bool PlayerSettingsState::setBufferSizeMb(std::int64_t megabytes) {
    return storeIfChanged(m_bufferSizeMb, megabytes,
                          [&](std::int64_t v) { m_store.setInt(media::kBufferSizeMbKey, v); });
}

bool PlayerSettingsState::setDecoderMode(std::string_view mode) {
    return storeIfChanged(m_decoderMode, std::string(mode), [&](const std::string& v) {
        m_store.setString(media::kDecoderModeKey, v);
    });
}

void PlayerSettingsState::clearStartChannel() {
    // The qualifier is needed: inside the class the plain name finds this method, which hides the
    // free function.
    player::clearStartChannel(m_store);
    m_startChannelName.reset();
}

std::optional<std::size_t> PlayerSettingsState::bufferSizeChoice() const {
    const auto* found =
        std::find(std::begin(kBufferSizeChoices), std::end(kBufferSizeChoices), m_bufferSizeMb);
    // A stored size outside the list, such as 100, has no position, while 128 gives 2.
    if (found == std::end(kBufferSizeChoices)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - std::begin(kBufferSizeChoices));
}

std::optional<std::size_t> PlayerSettingsState::decoderChoice() const {
    const auto* found =
        std::find(std::begin(kDecoderChoices), std::end(kDecoderChoices), m_decoderMode);
    // load yields listed values only, but setDecoderMode takes any text, so a mode without a
    // position is possible.
    if (found == std::end(kDecoderChoices)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - std::begin(kDecoderChoices));
}

}  // namespace valdora::player
