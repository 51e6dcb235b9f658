/*
 * Toggles one record in the favourites, identified by its url alone, either in a list in memory or
 * in the stored one. The stored toggle reads the list afresh, applies the in-memory toggle to it
 * and writes it back, so the change lands on what is stored now rather than on the caller's older
 * copy.
 */
#include "app/browser/favorite_toggle.h"

#include <algorithm>

#include "app/catalogue/favorites.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;

bool isFavoriteUrl(const std::vector<ChannelRecord>& favorites, std::string_view url) {
    if (url.empty()) {
        return false;
    }
    return std::any_of(favorites.begin(), favorites.end(), [url](const ChannelRecord& favorite) {
        return favorite.get(Field::Url) == url;
    });
}

FavoriteToggle toggleFavoriteIn(std::vector<ChannelRecord>& favorites, const ChannelRecord& entry) {
    const std::string_view url = entry.get(Field::Url);
    if (url.empty()) {
        return FavoriteToggle::Ignored;
    }
    if (isFavoriteUrl(favorites, url)) {
        // Erases every record with this url, so duplicates go together and one toggle is enough to
        // unmark it.
        std::erase_if(favorites, [url](const ChannelRecord& favorite) {
            return favorite.get(Field::Url) == url;
        });
        return FavoriteToggle::Removed;
    }
    favorites.push_back(entry);
    return FavoriteToggle::Added;
}

// No stored list means no favourites, so the list is emptied and that counts as success; only an
// unreadable one returns false.
bool refreshFavorites(const platform::SettingsStore& store, std::vector<ChannelRecord>& favorites) {
    switch (readFavorites(store, favorites)) {
        case catalogue::FavoritesLoad::Missing:
            favorites.clear();
            return true;
        case catalogue::FavoritesLoad::Loaded:
            return true;
        case catalogue::FavoritesLoad::Unreadable:
            return false;
    }
    return false;
}

// `entry` must not be an element of `favorites`, because the refresh can clear that list before
// the entry is used.
FavoriteToggle toggleStoredFavorite(platform::SettingsStore& store,
                                    std::vector<ChannelRecord>& favorites,
                                    const ChannelRecord& entry) {
    if (entry.get(Field::Url).empty()) {
        return FavoriteToggle::Ignored;
    }
    // Stops before the write, so a stored list that can't be read is not overwritten.
    if (!refreshFavorites(store, favorites)) {
        return FavoriteToggle::Unreadable;
    }
    const FavoriteToggle change = toggleFavoriteIn(favorites, entry);
    writeFavorites(store, favorites);
    return change;
}

}  // namespace valdora::browser
