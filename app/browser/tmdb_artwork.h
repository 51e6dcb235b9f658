// TMDB artwork and summaries of the content browser: the three caches keyed by artwork key
// (kept in memory and, their first 500 members, in the settings store), one lookup that fills
// them, and the background run that finds posters for titles that have none.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/catalogue/channel_record.h"
#include "app/catalogue/grouping.h"
#include "app/core/tmdb_lookup.h"
#include "platform/lifetime.h"
#include "platform/settings_store.h"
#include "platform/task.h"

namespace valdora::browser {

inline constexpr std::string_view kTmdbPosterCacheKey = "tmdb_poster_cache";
inline constexpr std::string_view kTmdbBackdropCacheKey = "tmdb_backdrop_cache";
inline constexpr std::string_view kTmdbOverviewCacheKey = "tmdb_overview_cache";
inline constexpr std::size_t kTmdbCacheLimit = 500;
inline constexpr std::size_t kPosterRunLimit = 200;
inline constexpr unsigned kTmdbRequestTimeoutMs = 8000;
inline constexpr unsigned kPosterRunPauseMs = 250;

// Artwork key -> text, in insertion order; setting a present key keeps its place.
class ArtworkCache {
public:
    [[nodiscard]] std::optional<std::string> get(std::string_view key) const;
    [[nodiscard]] bool contains(std::string_view key) const;
    void set(const std::string& key, std::string value);
    [[nodiscard]] std::size_t size() const { return m_members.size(); }
    // A JSON object of the first `limit` members.
    [[nodiscard]] std::string json(std::size_t limit) const;
    // Replaces the members with those of a JSON object text, each value in its text form;
    // anything else leaves the cache as it is and answers false.
    bool loadJson(std::string_view text);

private:
    std::vector<std::pair<std::string, std::string>> m_members;
    std::unordered_map<std::string, std::size_t> m_index;
};

// What one lookup gave.
struct TmdbLookupResult {
    // The search answered 200 with an answer that counts (a result or none).
    bool answered = false;
    // The w500 poster address.
    std::optional<std::string> poster;
};

class TmdbArtwork {
public:
    TmdbArtwork(core::TmdbConfig config, std::string appLanguage);

    const core::TmdbConfig& config() const { return m_config; }

    // `_loadTmdbCache`: the stored caches that decode to objects replace the in-memory ones.
    void _loadTmdbCache(const platform::SettingsStore& store);
    // `_saveTmdbCache`: the first 500 members of each cache, stored.
    void _saveTmdbCache(platform::SettingsStore& store) const;

    // `_tmdbSearchPoster`: one lookup, which fills the backdrop and summary caches of the title's
    // artwork key. Never fails; with no key it answers at once and asks nothing.
    static platform::Task<TmdbLookupResult> _tmdbSearchPoster(std::shared_ptr<TmdbArtwork> self,
                                                              core::TmdbKind kind,
                                                              std::string title);

    // Called by the poster run for each poster it found, while the screen is still shown: the
    // entry the title came from, its title and the poster address.
    using PosterFound = std::function<void(const catalogue::ChannelRecord& entry,
                                           const std::string& title, const std::string& poster)>;
    // `_enrichMissingPosters`: looks up the posters of the first 200 entries, one title at a
    // time with a pause between lookups, and saves the caches at the end. At most one run at a
    // time (a second list is dropped); none at all without a key. The run keeps `self` and goes
    // on when the screen closes, only without telling it.
    static platform::Task<void> _enrichMissingPosters(std::shared_ptr<TmdbArtwork> self,
                                                      std::vector<catalogue::ChannelRecord> entries,
                                                      bool series, platform::Lifetime::Watch screen,
                                                      PosterFound found);

    ArtworkCache _tmdbPosterCache;
    ArtworkCache _tmdbBackdropCache;
    ArtworkCache _tmdbOverviewCache;
    bool _enrichingPosters = false;
    // The pause after each lookup of the poster run (tests shorten it).
    unsigned posterRunPauseMs = kPosterRunPauseMs;

private:
    platform::Task<std::optional<std::string>> englishOverview(core::TmdbKind kind, std::string id);

    core::TmdbConfig m_config;
    std::string m_appLanguage;
};

// Gives `poster` as "logo" to every entry of `title` in the selected category and to the
// records equal to `entry` wherever they are.
void applyPosterLogo(catalogue::GroupedCatalogue& grouped, std::string_view selectedCategory,
                     std::string_view title, const catalogue::ChannelRecord& entry,
                     std::string_view poster);

}  // namespace valdora::browser
