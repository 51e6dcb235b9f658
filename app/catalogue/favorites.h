// The favourites list "iptv_favorites": every marked entry of all modes, in marking order, each
// identified by its "url".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "platform/settings_store.h"

namespace valdora::catalogue {

inline constexpr std::string_view kFavoritesKey = "iptv_favorites";

struct ParsedFavorites {
    std::vector<ChannelRecord> entries;
    // Elements that are not objects, left out.
    std::size_t skipped = 0;
};

// The entries of a stored list: member values that are not texts in their text form, null
// members left out, elements that are not objects skipped. Throws std::runtime_error when the
// text is not JSON or not a list; its message names only the kind of fault, never the text.
[[nodiscard]] ParsedFavorites parseFavorites(std::string_view json);
[[nodiscard]] std::string favoritesJson(const std::vector<ChannelRecord>& favorites);

enum class FavoritesLoad { Missing, Loaded, Unreadable };
// Replaces `favorites` with the stored list when it can be read; skipped elements and an
// unreadable list are logged. After Unreadable nothing may write the list: the stored text
// would be lost.
[[nodiscard]] FavoritesLoad readFavorites(const platform::SettingsStore& store,
                                          std::vector<ChannelRecord>& favorites);
bool writeFavorites(platform::SettingsStore& store, const std::vector<ChannelRecord>& favorites);

// The entry type whose favourites are titles of `mode`: "Live", "Movie", else "Series".
[[nodiscard]] std::string_view favoriteModeType(std::string_view mode);
// "showTitle" when not empty, else "name", else the empty text.
[[nodiscard]] std::string_view favoriteTitleOf(const ChannelRecord& entry);

}  // namespace valdora::catalogue
