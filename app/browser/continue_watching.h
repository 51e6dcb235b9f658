// Continue watching: the partly watched movies or episodes of one mode, read from the watch
// history and the resume positions the full-screen player stores, and their removal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/browser/browser_state.h"
#include "app/catalogue/channel_record.h"
#include "platform/settings_store.h"

namespace valdora::browser {

inline constexpr std::size_t kContinueWatchingLimit = 10;
inline constexpr std::int64_t kContinueWatchingMinSeconds = 30;

// The items of `mode` ("Movie" or "Series") in stored order, newest first: entries of that type
// with a plain url and a stored position of at least 30 s, at most 10. An unreadable history
// lists nothing. Main loop only.
[[nodiscard]] std::vector<ContinueWatchingItem> _loadContinueWatching(
    const platform::SettingsStore& store, std::string_view mode);

// A member of the item ("url" is the plain url), or the empty text.
[[nodiscard]] std::string_view continueWatchingValue(const ContinueWatchingItem& item,
                                                     std::string_view key);
// "showTitle" when not empty, else "name", else the empty text.
[[nodiscard]] std::string_view continueWatchingTitle(const ContinueWatchingItem& item);
// The position over the duration, within 0..1; 0 without a duration.
[[nodiscard]] double continueWatchingProgress(const ContinueWatchingItem& item);
// The resume-key hash of the item: its "urlHash", else the urlHashCode of its url; empty when
// it has neither.
[[nodiscard]] std::string continueWatchingHash(const ContinueWatchingItem& item);

// What plays for an item: the first catalogue record with its url, else a record built from the
// item's members.
[[nodiscard]] catalogue::ChannelRecord continueWatchingRecord(const catalogue::Catalogue& all,
                                                              const ContinueWatchingItem& item);

// Removes every history entry, of any type, whose plain url is `url` or whose "urlHash" is the
// hash of `url`, and the two resume keys of that hash. An unreadable history is stored as "[]".
// Returns whether the history was written.
bool _removeFromContinueWatching(platform::SettingsStore& store, std::string_view url);

// Removes the resume keys of the listed items and the whole history of every mode.
void _clearAllContinueWatching(platform::SettingsStore& store,
                               const std::vector<ContinueWatchingItem>& items);

}  // namespace valdora::browser
