// What the full-screen player marks in the settings store for the playing entry: its place in
// the favourites "iptv_favorites" and the start channel ("start_channel_url" with
// "start_channel_name", always written and removed together).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "platform/settings_store.h"

namespace valdora::player {

inline constexpr std::string_view kStartChannelUrlKey = "start_channel_url";
inline constexpr std::string_view kStartChannelNameKey = "start_channel_name";

// Whether `entry`'s "url" (not empty) is the "url" of one of `favorites`.
[[nodiscard]] bool isFavorite(const std::vector<catalogue::ChannelRecord>& favorites,
                              const catalogue::ChannelRecord& entry);

enum class FavoriteToggle {
    NoUrl,       // the entry has no "url": nothing changed
    Added,       // its whole record was appended
    Removed,     // every favourite with its "url" was removed
    Unreadable,  // the stored list cannot be read: it was left as it is
    NotStored,   // the write failed
};

struct FavoriteToggleResult {
    FavoriteToggle outcome = FavoriteToggle::NoUrl;
    // The favourites as stored afterwards (as read, when nothing was written).
    std::vector<catalogue::ChannelRecord> favorites;
};

// Reads the stored favourites afresh (the content browser writes them too), then adds or
// removes `entry` and stores the whole list. An unreadable stored value is never replaced.
[[nodiscard]] FavoriteToggleResult toggleFavorite(platform::SettingsStore& store,
                                                  const catalogue::ChannelRecord& entry);

// The stored start channel's address, or none.
[[nodiscard]] std::optional<std::string> storedStartChannelUrl(
    const platform::SettingsStore& store);
// Its stored name, or none.
[[nodiscard]] std::optional<std::string> storedStartChannelName(
    const platform::SettingsStore& store);

// Whether `entry` is the start channel `startChannelUrl` (an empty list has none).
[[nodiscard]] bool isStartChannel(const std::optional<std::string>& startChannelUrl, bool listEmpty,
                                  const catalogue::ChannelRecord& entry);

enum class StartChannelToggle { Unchanged, Set, Removed };

// Removes the start channel when `entry` is it, else stores `entry` ("url", then "name", the
// empty text without one); `startChannelUrl` follows. Nothing without a "url" or a list.
StartChannelToggle toggleStartChannel(platform::SettingsStore& store,
                                      std::optional<std::string>& startChannelUrl, bool listEmpty,
                                      const catalogue::ChannelRecord& entry);

// Removes both start-channel keys, the address first.
void clearStartChannel(platform::SettingsStore& store);

}  // namespace valdora::player
