/*
 * Reads and changes two marks of an entry in the settings store, both matched by the entry's URL
 * alone: being a favourite and being the start channel. Favourites are changed by reading the
 * stored list, editing that copy and writing all of it back. The start channel is a pair of keys,
 * and the caller's own copy of its URL is updated together with them.
 */
#include "app/player/player_marks.h"

#include <algorithm>

#include "app/catalogue/favorites.h"

namespace valdora::player {

using catalogue::ChannelRecord;
using catalogue::Field;

bool isFavorite(const std::vector<ChannelRecord>& favorites, const ChannelRecord& entry) {
    const std::string_view url = entry.get(Field::Url);
    // Without this, an entry that has no URL would match any favourite that has none either.
    if (url.empty()) {
        return false;
    }
    return std::any_of(favorites.begin(), favorites.end(), [&](const ChannelRecord& favorite) {
        return favorite.get(Field::Url) == url;
    });
}

FavoriteToggleResult toggleFavorite(platform::SettingsStore& store, const ChannelRecord& entry) {
    FavoriteToggleResult result;
    const std::string url(entry.get(Field::Url));
    // The list is read before the URL is checked, so a NoUrl result still carries the current
    // favourites.
    if (catalogue::readFavorites(store, result.favorites) == catalogue::FavoritesLoad::Unreadable) {
        result.outcome = FavoriteToggle::Unreadable;
        return result;
    }
    if (url.empty()) {
        return result;
    }
    if (isFavorite(result.favorites, entry)) {
        // Erases every record with this URL: if a duplicate stayed, the entry would still count as
        // a favourite after its removal.
        std::erase_if(result.favorites, [&](const ChannelRecord& favorite) {
            return favorite.get(Field::Url) == url;
        });
        result.outcome = FavoriteToggle::Removed;
    } else {
        result.favorites.push_back(entry);
        result.outcome = FavoriteToggle::Added;
    }
    // A failed write replaces Added or Removed, so those two outcomes reach the caller only after
    // a successful write.
    if (!catalogue::writeFavorites(store, result.favorites)) {
        result.outcome = FavoriteToggle::NotStored;
    }
    return result;
}

std::optional<std::string> storedStartChannelUrl(const platform::SettingsStore& store) {
    return store.getString(kStartChannelUrlKey);
}

std::optional<std::string> storedStartChannelName(const platform::SettingsStore& store) {
    return store.getString(kStartChannelNameKey);
}

bool isStartChannel(const std::optional<std::string>& startChannelUrl, bool listEmpty,
                    const ChannelRecord& entry) {
    return startChannelUrl && !listEmpty && entry.get(Field::Url) == *startChannelUrl;
}

StartChannelToggle toggleStartChannel(platform::SettingsStore& store,
                                      std::optional<std::string>& startChannelUrl, bool listEmpty,
                                      const ChannelRecord& entry) {
    const std::string url(entry.get(Field::Url));
    // Turned away before anything is compared or stored, so an empty text never becomes the start
    // channel's address.
    if (url.empty() || listEmpty) {
        return StartChannelToggle::Unchanged;
    }
    if (isStartChannel(startChannelUrl, listEmpty, entry)) {
        clearStartChannel(store);
        startChannelUrl.reset();
        return StartChannelToggle::Removed;
    }
    // Overwrites whatever pair was there: choosing B while A is the start channel needs no removal
    // first, and choosing B again removes it.
    store.setString(kStartChannelUrlKey, url);
    store.setString(kStartChannelNameKey, entry.get(Field::Name));
    startChannelUrl = url;
    return StartChannelToggle::Set;
}

void clearStartChannel(platform::SettingsStore& store) {
    store.remove(kStartChannelUrlKey);
    store.remove(kStartChannelNameKey);
}

}  // namespace valdora::player
