// The favourites list "iptv_favorites": every marked entry of all modes, in marking order, each
// identified by its "url".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "platform/settings_store.h"

namespace valdora::browser {

inline constexpr std::string_view kFavoritesKey = "iptv_favorites";

// The entries of a stored list. Throws std::runtime_error when the text is not JSON, not a list,
// or holds an element that is not an object of texts.
[[nodiscard]] std::vector<catalogue::ChannelRecord> parseFavorites(std::string_view json);
[[nodiscard]] std::string favoritesJson(const std::vector<catalogue::ChannelRecord>& favorites);

// The stored list, or nothing when the key is missing or cannot be read (logged).
[[nodiscard]] std::optional<std::vector<catalogue::ChannelRecord>> readFavorites(
    const platform::SettingsStore& store);
bool writeFavorites(platform::SettingsStore& store,
                    const std::vector<catalogue::ChannelRecord>& favorites);

// The entry type whose favourites are titles of `mode`: "Live", "Movie", else "Series".
[[nodiscard]] std::string_view favoriteModeType(std::string_view mode);
// "showTitle" when not empty, else "name", else the empty text.
[[nodiscard]] std::string_view favoriteTitleOf(const catalogue::ChannelRecord& entry);

}  // namespace valdora::browser
