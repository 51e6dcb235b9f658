// Marking and unmarking one entry as a favourite, by its "url". The full-screen player writes the
// stored list too, so the stored toggle reads the list again right before it writes.
#pragma once

#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "platform/settings_store.h"

namespace valdora::browser {

enum class FavoriteToggle {
    Added,
    Removed,
    // An entry without "url" is never a favourite: nothing changed.
    Ignored,
    // The stored list could not be read: nothing changed, nothing was written.
    Unreadable,
};

// Some favourite has this "url"; an empty url is never a favourite.
[[nodiscard]] bool isFavoriteUrl(const std::vector<catalogue::ChannelRecord>& favorites,
                                 std::string_view url);

// Removes every favourite with the entry's "url" when there is one, else appends the entry.
FavoriteToggle toggleFavoriteIn(std::vector<catalogue::ChannelRecord>& favorites,
                                const catalogue::ChannelRecord& entry);

// Makes `favorites` the stored list again (empty when none is stored). Returns false, leaving
// `favorites` as it is, when the stored list cannot be read. Main loop only.
bool refreshFavorites(const platform::SettingsStore& store,
                      std::vector<catalogue::ChannelRecord>& favorites);

// The stored toggle: refreshes `favorites` from the store, toggles the entry and stores the whole
// list before it returns. Main loop only; each call completes its write, so writes never overlap.
FavoriteToggle toggleStoredFavorite(platform::SettingsStore& store,
                                    std::vector<catalogue::ChannelRecord>& favorites,
                                    const catalogue::ChannelRecord& entry);

}  // namespace valdora::browser
