// The settings hub's logic: refreshing the catalogue from the provider, and its compact layout.
#pragma once

#include "platform/settings_store.h"
#include "platform/task.h"

namespace valdora::library {

// Fetched series episodes are kept under this key; a refresh drops them with the catalogue.
inline constexpr std::string_view kSeriesEpisodeCacheKey = "xtream_series_episode_cache";

// Deletes every channel cache file of the documents folder (on a worker) and the stored series
// episodes, so the next start-up loads the catalogue from the provider again. Never fails.
[[nodiscard]] platform::Task<void> refreshChannelList(platform::SettingsStore& store);

// Compact while the window is less than 650 logical pixels high; a height that is not a number
// is not compact.
[[nodiscard]] bool isCompactSettingsLayout(double windowHeight);

}  // namespace valdora::library
