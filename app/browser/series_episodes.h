// Episodes of an Xtream-codes series, fetched from the panel when the series is opened: the
// placeholder rule, the episode records built from a get_series_info answer, the episode cache
// kept under "xtream_series_episode_cache" and the fetch itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/catalogue/grouping.h"
#include "app/catalogue/panel_account.h"
#include "app/core/active_profile.h"
#include "platform/settings_store.h"
#include "platform/task.h"

namespace valdora::browser {

inline constexpr std::string_view kSeriesEpisodeCacheKey = "xtream_series_episode_cache";
inline constexpr std::size_t kMaxCachedSeries = 500;
inline constexpr std::chrono::milliseconds kSeriesInfoTimeout{15'000};
inline constexpr std::string_view kSeriesFetchLogPrefix = "[Xtream] Tembel bölüm çekme hatası: ";

// Series id -> episodes, in the order the series were added.
class SeriesEpisodeCache {
public:
    [[nodiscard]] const std::vector<catalogue::ChannelRecord>* find(
        std::string_view seriesId) const;
    // A known series keeps its place and gets the new episodes; a new one is appended.
    void put(std::string seriesId, std::vector<catalogue::ChannelRecord> episodes);
    [[nodiscard]] std::size_t size() const { return m_entries.size(); }
    [[nodiscard]] bool empty() const { return m_entries.empty(); }
    [[nodiscard]] const std::vector<std::pair<std::string, std::vector<catalogue::ChannelRecord>>>&
    entries() const {
        return m_entries;
    }

private:
    std::vector<std::pair<std::string, std::vector<catalogue::ChannelRecord>>> m_entries;
    std::unordered_map<std::string, std::size_t> m_index;
};

// What outlives a browser screen: the cache and the series being fetched. Main loop only.
struct SeriesEpisodeStore {
    SeriesEpisodeCache _seriesEpisodeCache;
    std::set<std::string> _episodeFetchesInFlight;
};

// The placeholder a title's entries are resolved from: exactly one record, "placeholder" =
// "true", with a non-empty "seriesId".
struct SeriesPlaceholder {
    std::string seriesId;
    std::string category;
    std::string logo;
};
[[nodiscard]] std::optional<SeriesPlaceholder> placeholderToResolve(
    const std::vector<catalogue::ChannelRecord>& entries);

// server + "/series/" + user + "/" + password + "/": the start of every episode address.
[[nodiscard]] std::string seriesStreamPrefix(const catalogue::XtreamCredentials& credentials);

// The cached episodes of a series, only when its first address belongs to `credentials`: panel
// ids repeat across panels, and another panel's addresses and credentials are never played.
[[nodiscard]] const std::vector<catalogue::ChannelRecord>* cachedEpisodesFor(
    const SeriesEpisodeCache& cache, std::string_view seriesId,
    const catalogue::XtreamCredentials& credentials);

// Where the episodes of one series come from and what they inherit.
struct EpisodeSource {
    catalogue::XtreamCredentials credentials;
    std::string showTitle;
    std::string logo;
    std::string category;
};

// The episode records of a get_series_info answer, seasons and episodes in answer order; empty
// when "episodes" is absent or null. Null members count as absent; an episode id that is not
// letters, digits, "_" or "-" skips the episode, an extension that is not 1 to 10 letters or
// digits becomes "mp4". Throws std::runtime_error when the text is not a JSON object, or
// "episodes", a season or an episode has the wrong kind.
[[nodiscard]] std::vector<catalogue::ChannelRecord> episodesFromSeriesInfo(
    std::string_view body, const EpisodeSource& source);

// The first kMaxCachedSeries series as JSON object text: id -> list of records.
[[nodiscard]] std::string encodeSeriesEpisodeCache(const SeriesEpisodeCache& cache);
// A stored cache text; empty when it is not an object of lists of objects of texts.
[[nodiscard]] SeriesEpisodeCache decodeSeriesEpisodeCache(std::string_view text);

// Forgets every cached series, so that a refreshed list shows episodes added since.
bool removeSeriesEpisodeCache(platform::SettingsStore& store);

// Puts `episodes` in place of the entries of `title` in `category`; false when the category
// or the title is not there.
bool replaceTitleEntries(catalogue::GroupedCatalogue& grouped, std::string_view category,
                         std::string_view title, std::vector<catalogue::ChannelRecord> episodes);

// The episodes of a series: from the cache, else from the panel of `profileUrl` (an
// "xtream://" profile) at most once at a time per series. None when the series is being
// fetched already, the profile is no panel, or the answer is not 200 or holds no episode;
// failures are logged. A fetched list is cached and the cache stored. Never fails; keeps
// `store` alive while it runs.
platform::Task<std::optional<std::vector<catalogue::ChannelRecord>>> _fetchSeriesEpisodesLazy(
    std::shared_ptr<SeriesEpisodeStore> store, std::string profileUrl, std::string category,
    std::string logo, std::string seriesId, std::string showTitle);

// Stores the cache under kSeriesEpisodeCacheKey.
platform::Task<void> _saveSeriesEpisodeCache(std::shared_ptr<SeriesEpisodeStore> store);
// Reads the stored cache; series fetched meanwhile are kept.
platform::Task<void> _loadSeriesEpisodeCache(std::shared_ptr<SeriesEpisodeStore> store);

}  // namespace valdora::browser
