/*
 * Looks up posters, backdrops and overviews for catalogue titles and keeps them in three
 * insertion-ordered caches that are stored as JSON. A run walks the given records, searches for
 * titles whose poster or backdrop is not cached, and reports each usable poster through a callback
 * while the screen is alive. The search fills the backdrop and overview caches itself but hands
 * the poster back, and the run stores it. A stored "none" marker separates a title known to have
 * no image from one not yet asked about.
 */
#include "app/browser/tmdb_artwork.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <set>

#include "platform/http_client.h"
#include "platform/json_text.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;
using Json = nlohmann::ordered_json;

namespace {

platform::HttpRequest tmdbRequest(std::string url) {
    platform::HttpRequest request;
    request.url = std::move(url);
    request.totalTimeout = std::chrono::milliseconds(kTmdbRequestTimeoutMs);
    request.failOnHttpStatus = false;
    return request;
}

// The body of a 200 answer; none for every other outcome.
platform::Task<std::optional<std::string>> fetch200(std::string url) {
    // Transport errors and other statuses look the same to callers, so they can tell that there is
    // no body but not why.
    platform::HttpResult result = co_await platform::HttpClient::shared().get(tmdbRequest(url));
    if (!result.ok() || result.response->status != 200) {
        co_return std::nullopt;
    }
    co_return result.response->utf8Text();
}

// Episodes of one show share its show title, so a run searches for the show once; the record name
// serves when there is none.
std::string posterRunTitle(const ChannelRecord& entry) {
    if (auto show = entry.find(Field::ShowTitle)) {
        return std::string(*show);
    }
    return std::string(entry.get(Field::Name));
}

}  // namespace

std::optional<std::string> ArtworkCache::get(std::string_view key) const {
    auto found = m_index.find(std::string(key));
    if (found == m_index.end()) {
        return std::nullopt;
    }
    return m_members[found->second].second;
}

bool ArtworkCache::contains(std::string_view key) const {
    return m_index.contains(std::string(key));
}

void ArtworkCache::set(const std::string& key, std::string value) {
    // The offered position is used only if the key is new; emplace leaves a known key's position
    // alone, so its value is replaced in place.
    auto [found, added] = m_index.emplace(key, m_members.size());
    if (added) {
        m_members.emplace_back(key, std::move(value));
    } else {
        m_members[found->second].second = std::move(value);
    }
}

// Keeps the oldest members: with limit 2 and keys a, b, c, the text holds a and b.
std::string ArtworkCache::json(std::size_t limit) const {
    Json object = Json::object();
    for (std::size_t i = 0; i < m_members.size() && i < limit; ++i) {
        object[m_members[i].first] = m_members[i].second;
    }
    return platform::json::dumpSafe(object);
}

bool ArtworkCache::loadJson(std::string_view text) {
    const Json decoded = platform::json::parseOrDiscard<Json>(text);
    // Tested before the clearing below, so text that is not an object leaves the current members
    // untouched.
    if (!decoded.is_object()) {
        return false;
    }
    m_members.clear();
    m_index.clear();
    for (const auto& [key, value] : decoded.items()) {
        set(key, platform::json::textForm(value));
    }
    return true;
}

TmdbArtwork::TmdbArtwork(core::TmdbConfig config, std::string appLanguage)
    : m_config(std::move(config)), m_appLanguage(std::move(appLanguage)) {}

void TmdbArtwork::_loadTmdbCache(const platform::SettingsStore& store) {
    const std::pair<std::string_view, ArtworkCache*> caches[] = {
        {kTmdbPosterCacheKey, &_tmdbPosterCache},
        {kTmdbBackdropCacheKey, &_tmdbBackdropCache},
        {kTmdbOverviewCacheKey, &_tmdbOverviewCache}};
    for (const auto& [key, cache] : caches) {
        if (std::optional<std::string> text = store.getString(key); text && !text->empty()) {
            cache->loadJson(*text);
        }
    }
}

void TmdbArtwork::_saveTmdbCache(platform::SettingsStore& store) const {
    store.setString(kTmdbPosterCacheKey, _tmdbPosterCache.json(kTmdbCacheLimit));
    store.setString(kTmdbBackdropCacheKey, _tmdbBackdropCache.json(kTmdbCacheLimit));
    store.setString(kTmdbOverviewCacheKey, _tmdbOverviewCache.json(kTmdbCacheLimit));
}

// A member coroutine that uses m_config, so the object must outlive it; _tmdbSearchPoster ensures
// this by holding `self` while it waits.
platform::Task<std::optional<std::string>> TmdbArtwork::englishOverview(core::TmdbKind kind,
                                                                        std::string id) {
    std::optional<std::string> body = co_await fetch200(core::tmdbDetailsUrl(m_config, kind, id));
    if (!body) {
        co_return std::nullopt;
    }
    co_return core::parseTmdbDetailsOverview(*body);
}

// Static with a shared pointer, so the object stays alive across the suspensions. If the service
// is disabled, the request fails or the answer is broken, `answered` stays false and the caches
// are left unchanged.
platform::Task<TmdbLookupResult> TmdbArtwork::_tmdbSearchPoster(std::shared_ptr<TmdbArtwork> self,
                                                                core::TmdbKind kind,
                                                                std::string title) {
    TmdbLookupResult lookup;
    if (!self->m_config.enabled()) {
        co_return lookup;
    }
    const std::string key = core::artworkKey(kind, title);
    const std::string url =
        core::tmdbSearchUrl(self->m_config, kind, title, core::tmdbLanguage(self->m_appLanguage));
    std::optional<std::string> body = co_await fetch200(url);
    if (!body) {
        co_return lookup;
    }
    const core::TmdbSearchResult result = core::parseTmdbSearch(*body);
    if (result.outcome == core::TmdbSearchResult::Outcome::Broken) {
        co_return lookup;
    }
    lookup.answered = true;
    if (result.outcome == core::TmdbSearchResult::Outcome::NoResult) {
        // Recording the marker makes contains() true for this key, so later runs do not search
        // again just for the backdrop.
        self->_tmdbBackdropCache.set(key, std::string(core::kTmdbNone));
        co_return lookup;
    }
    std::string overview = result.overview;
    // A second request is made only if the first gave no overview, the app language is not English
    // and there is an id to ask for. If it fails, the lookup still counts as answered.
    if (overview.empty() && self->m_appLanguage != "en" && !result.id.empty()) {
        if (std::optional<std::string> english = co_await self->englishOverview(kind, result.id)) {
            overview = std::move(*english);
        }
    }
    self->_tmdbBackdropCache.set(
        key, result.backdropPath.empty()
                 ? std::string(core::kTmdbNone)
                 : core::tmdbImageUrl(self->m_config, "w780", result.backdropPath));
    // No marker is stored for a missing overview, so an earlier text under this key survives.
    if (!overview.empty()) {
        self->_tmdbOverviewCache.set(key, std::move(overview));
    }
    if (!result.posterPath.empty()) {
        lookup.poster = core::tmdbImageUrl(self->m_config, "w500", result.posterPath);
    }
    co_return lookup;
}

// `entries` is taken by value, so the references into it stay valid across the suspensions below.
platform::Task<void> TmdbArtwork::_enrichMissingPosters(std::shared_ptr<TmdbArtwork> self,
                                                        std::vector<ChannelRecord> entries,
                                                        bool series,
                                                        platform::Lifetime::Watch screen,
                                                        PosterFound found) {
    // A second call during a run returns at once and is not queued; its entries are not looked at.
    if (self->_enrichingPosters || !self->m_config.enabled()) {
        co_return;
    }
    self->_enrichingPosters = true;
    const core::TmdbKind kind = series ? core::TmdbKind::Tv : core::TmdbKind::Movie;
    std::set<std::string> seen;
    try {
        // The limit counts records, not searches: duplicates and skipped titles use it up too.
        for (std::size_t i = 0; i < entries.size() && i < kPosterRunLimit; ++i) {
            const ChannelRecord& entry = entries[i];
            const std::string title = posterRunTitle(entry);
            if (title.empty() || title == catalogue::kUntitledSeries ||
                !seen.insert(title).second) {
                continue;
            }
            const std::string key = core::artworkKey(kind, title);
            std::optional<std::string> poster = self->_tmdbPosterCache.get(key);
            // A cached poster with no backdrop entry still triggers a search, which can fill in
            // the backdrop; the poster already cached is then kept.
            if (!poster || !self->_tmdbBackdropCache.contains(key)) {
                const TmdbLookupResult lookup = co_await _tmdbSearchPoster(self, kind, title);
                // Only an answered search is final; a failed one is asked again another time.
                if (!poster && lookup.answered) {
                    poster = lookup.poster;
                    self->_tmdbPosterCache.set(
                        key, lookup.poster.value_or(std::string(core::kTmdbNone)));
                }
                // Pauses only after a search, so titles answered from the cache pass without
                // delay.
                co_await platform::sleepFor(self->posterRunPauseMs);
            }
            // A closed screen skips the callback but does not end the run, so the caches go on
            // filling for the next visit.
            if (!poster || *poster == core::kTmdbNone || !screen.alive()) {
                continue;
            }
            found(entry, title, *poster);
        }
    } catch (...) {
        // A failure ends the run early; what was found so far is still saved.
    }
    // Also reached after an exception; a flag left set would turn every later run away.
    self->_enrichingPosters = false;
    self->_saveTmdbCache(platform::settings());
}

void applyPosterLogo(catalogue::GroupedCatalogue& grouped, std::string_view selectedCategory,
                     std::string_view title, const ChannelRecord& entry, std::string_view poster) {
    for (auto& category : grouped.categories) {
        const bool selected = category.name == selectedCategory;
        for (auto& group : category.titles) {
            if (group.title != title) {
                continue;
            }
            for (auto& record : group.entries) {
                // In the selected category each record of the title gets the poster; elsewhere
                // only a record equal to `entry` does. If the title has three episodes in the
                // selected category and the same three in another, four records change.
                if (selected || record == entry) {
                    record = record.with({{Field::Logo, poster}});
                }
            }
        }
    }
}

}  // namespace valdora::browser
