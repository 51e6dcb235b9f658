/*
 * Turns a series placeholder into playable episode records by asking the panel, and remembers them
 * per series in memory and in the settings store. A fetch looks in the shared cache, marks the
 * series as in flight, requests its info, parses the answer into records, caches them and has the
 * cache saved as JSON. Loading decodes that JSON on a worker and merges it beneath whatever was
 * fetched meanwhile. The cache and the in-flight set have no lock: they depend on use from one
 * loop, where state can change only across a suspension.
 */
#include "app/browser/series_episodes.h"

#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/base/log_sanitiser.h"
#include "app/catalogue/panel_account.h"
#include "app/catalogue/xtream_api.h"
#include "platform/http_client.h"
#include "platform/json_text.h"
#include "platform/log.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;
using Json = nlohmann::ordered_json;

namespace {

// The member as text; none when it is absent or null.
std::optional<std::string> optionalMemberText(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    return platform::json::textForm(*found);
}

// Plain ASCII ranges, so the result does not depend on the locale and the bytes of a multi-byte
// UTF-8 character are refused.
bool isIdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool isAlnum(char c) {
    return isIdChar(c) && c != '_' && c != '-';
}

// Both become parts of the playback path: nothing may add a segment, a query or a fragment.
bool safeEpisodeId(std::string_view id) {
    // Also covers an absent or null id, for which the caller passes "".
    if (id.empty()) {
        return false;
    }
    for (char c : id) {
        if (!isIdChar(c)) {
            return false;
        }
    }
    return true;
}

// An unusable extension falls back, whereas an unusable id drops the episode: "mkv" is kept, while
// "", "a/b" and an 11-character text all give "mp4".
std::string safeExtension(const std::optional<std::string>& extension) {
    if (!extension || extension->empty() || extension->size() > 10) {
        return "mp4";
    }
    for (char c : *extension) {
        if (!isAlnum(c)) {
            return "mp4";
        }
    }
    return *extension;
}

// Pads on the left and does not shorten: "5" gives "05", "123" stays as it is and "" gives "00".
std::string padded(std::string text) {
    if (text.size() < 2) {
        text.insert(0, 2 - text.size(), '0');
    }
    return text;
}

// Expects an episode whose id has passed safeEpisodeId, because the id is not tested again here.
// Show title "Show", season "1", number "3" and title "Pilot" give the name "Show S01E03 - Pilot";
// without a title the dash is left out. The season field keeps the unpadded text.
ChannelRecord episodeRecord(const EpisodeSource& source, const std::string& season,
                            const Json& episode) {
    const std::string number = optionalMemberText(episode, "episode_num").value_or("");
    const std::string title = optionalMemberText(episode, "title").value_or("");
    std::string name = source.showTitle + " S" + padded(season) + "E" + padded(number);
    if (!title.empty()) {
        name += " - " + title;
    }
    const std::string id = optionalMemberText(episode, "id").value_or("");
    const std::string url = catalogue::xtreamSeriesStreamUrl(
        source.credentials.server, source.credentials.username, source.credentials.password, id,
        safeExtension(optionalMemberText(episode, "container_extension")));
    ChannelRecord::Builder b;
    b.set(Field::Name, name)
        .set(Field::TvgName, name)
        .set(Field::Url, url)
        .set(Field::Logo, source.logo)
        .set(Field::Category, source.category)
        .set(Field::Type, "Series")
        .set(Field::Season, season);
    return b.build();
}

Json recordJson(const ChannelRecord& record) {
    Json object = Json::object();
    for (std::size_t i = 0; i < record.size(); ++i) {
        object[std::string(record.keyAt(i))] = std::string(record.valueAt(i));
    }
    return object;
}

// All or nothing: one element that is not an object, or one value that is not text, rejects the
// whole list. An empty array is valid and gives an empty vector, which is not the same as none.
std::optional<std::vector<ChannelRecord>> recordsFromJson(const Json& list) {
    if (!list.is_array()) {
        return std::nullopt;
    }
    std::vector<ChannelRecord> records;
    ChannelRecord::Builder b;
    for (const auto& element : list) {
        if (!element.is_object()) {
            return std::nullopt;
        }
        // The builder is reused for each element, so it is cleared first; otherwise a field
        // missing from this record could carry over from the previous one.
        b.clear();
        for (const auto& [key, value] : element.items()) {
            if (!value.is_string()) {
                return std::nullopt;
            }
            b.set(key, value.get<std::string>());
        }
        records.push_back(b.build());
    }
    return records;
}

}  // namespace

// The result points into m_entries. A later put may move the entries or replace the list, so copy
// it before anything that can change the cache.
const std::vector<ChannelRecord>* SeriesEpisodeCache::find(std::string_view seriesId) const {
    auto found = m_index.find(std::string(seriesId));
    return found == m_index.end() ? nullptr : &m_entries[found->second].second;
}

void SeriesEpisodeCache::put(std::string seriesId, std::vector<ChannelRecord> episodes) {
    if (auto found = m_index.find(seriesId); found != m_index.end()) {
        m_entries[found->second].second = std::move(episodes);
        return;
    }
    // The position is taken before the append: with three series held, the new one gets 3, which
    // is where emplace_back places it. The id is copied into the index first because the next line
    // moves it away. Entries are not removed or reordered, so positions stay right.
    m_index.emplace(seriesId, m_entries.size());
    m_entries.emplace_back(std::move(seriesId), std::move(episodes));
}

std::optional<SeriesPlaceholder> placeholderToResolve(const std::vector<ChannelRecord>& entries) {
    if (entries.size() != 1 || entries.front().get(Field::Placeholder) != "true") {
        return std::nullopt;
    }
    const ChannelRecord& placeholder = entries.front();
    if (placeholder.get(Field::SeriesId).empty()) {
        return std::nullopt;
    }
    return SeriesPlaceholder{std::string(placeholder.get(Field::SeriesId)),
                             std::string(placeholder.get(Field::Category)),
                             std::string(placeholder.get(Field::Logo))};
}

std::string seriesStreamPrefix(const catalogue::XtreamCredentials& credentials) {
    // The closing slash matters to the prefix test in cachedEpisodesFor: without it, password "ab"
    // would also match addresses made with "abc".
    return credentials.server + "/series/" + credentials.username + "/" + credentials.password +
           "/";
}

const std::vector<ChannelRecord>* cachedEpisodesFor(
    const SeriesEpisodeCache& cache, std::string_view seriesId,
    const catalogue::XtreamCredentials& credentials) {
    const std::vector<ChannelRecord>* episodes = cache.find(seriesId);
    // One address is enough to test because episodesFromSeriesInfo builds a whole list from a
    // single EpisodeSource. An empty list counts as a miss, which also keeps front() from being
    // called on it.
    if (!episodes || episodes->empty() ||
        !episodes->front().get(Field::Url).starts_with(seriesStreamPrefix(credentials))) {
        return nullptr;
    }
    return episodes;
}

std::vector<ChannelRecord> episodesFromSeriesInfo(std::string_view body,
                                                  const EpisodeSource& source) {
    const Json answer = platform::json::parseOrDiscard<Json>(body);
    if (!answer.is_object()) {
        throw std::runtime_error("answer is not a JSON object");
    }
    auto seasons = answer.find("episodes");
    if (seasons == answer.end() || seasons->is_null()) {
        return {};
    }
    if (!seasons->is_object()) {
        throw std::runtime_error("episodes is not an object");
    }
    std::vector<ChannelRecord> records;
    // ordered_json keeps members in text order, so an answer listing season "2" before "1" yields
    // season 2 first; the default nlohmann::json would sort the keys. A throw inside the loop
    // drops the records built so far, so no partial list reaches the cache.
    for (const auto& [season, list] : seasons->items()) {
        if (list.is_null()) {
            continue;
        }
        if (!list.is_array()) {
            throw std::runtime_error("season " + season + " is not a list");
        }
        for (const auto& episode : list) {
            if (!episode.is_object()) {
                throw std::runtime_error("an episode of season " + season + " is not an object");
            }
            if (!safeEpisodeId(optionalMemberText(episode, "id").value_or(""))) {
                continue;
            }
            records.push_back(episodeRecord(source, season, episode));
        }
    }
    return records;
}

std::string encodeSeriesEpisodeCache(const SeriesEpisodeCache& cache) {
    Json object = Json::object();
    std::size_t count = 0;
    for (const auto& [id, episodes] : cache.entries()) {
        // Compared before it is incremented, so with the limit of 500 the 501st series ends the
        // loop and exactly 500 are written.
        if (count++ == kMaxCachedSeries) {
            break;
        }
        Json list = Json::array();
        for (const auto& record : episodes) {
            list.push_back(recordJson(record));
        }
        object[id] = std::move(list);
    }
    return platform::json::dumpSafe(object);
}

SeriesEpisodeCache decodeSeriesEpisodeCache(std::string_view text) {
    const Json object = platform::json::parseOrDiscard<Json>(text);
    if (!object.is_object()) {
        return {};
    }
    SeriesEpisodeCache cache;
    for (const auto& [id, list] : object.items()) {
        std::optional<std::vector<ChannelRecord>> records = recordsFromJson(list);
        // One bad series discards those decoded before it too, leaving an empty cache.
        if (!records) {
            return {};
        }
        cache.put(id, std::move(*records));
    }
    return cache;
}

bool removeSeriesEpisodeCache(platform::SettingsStore& store) {
    return store.remove(kSeriesEpisodeCacheKey);
}

bool replaceTitleEntries(catalogue::GroupedCatalogue& grouped, std::string_view category,
                         std::string_view title, std::vector<ChannelRecord> episodes) {
    for (auto& group : grouped.categories) {
        if (group.name != category) {
            continue;
        }
        for (auto& titleGroup : group.titles) {
            if (titleGroup.title == title) {
                titleGroup.entries = std::move(episodes);
                return true;
            }
        }
        // The first category with this name decides; the search does not go on to another.
        return false;
    }
    return false;
}

platform::Task<std::optional<std::vector<ChannelRecord>>> _fetchSeriesEpisodesLazy(
    std::shared_ptr<SeriesEpisodeStore> store, std::string profileUrl, std::string category,
    std::string logo, std::string seriesId, std::string showTitle) {
    std::optional<catalogue::XtreamCredentials> credentials =
        catalogue::_parseXtreamProfileUrl(profileUrl);
    if (credentials) {
        // Tried before the in-flight test, so a series already cached is answered even while a
        // request for it is running. The caller gets a copy, independent of later changes to the
        // cache.
        if (const auto* cached =
                cachedEpisodesFor(store->_seriesEpisodeCache, seriesId, *credentials)) {
            co_return *cached;
        }
    }
    if (store->_episodeFetchesInFlight.count(seriesId) || !credentials) {
        co_return std::nullopt;
    }
    // Nothing suspends between the test above and this insert, so two callers on the loop cannot
    // both start a request for one series.
    store->_episodeFetchesInFlight.insert(seriesId);
    std::optional<std::vector<ChannelRecord>> answer;
    std::string failure;
    try {
        platform::HttpRequest request;
        request.url = catalogue::xtreamSeriesInfoUrl(credentials->server, credentials->username,
                                                     credentials->password, seriesId);
        request.totalTimeout = kSeriesInfoTimeout;
        request.failOnHttpStatus = false;
        auto get = platform::HttpClient::shared().get(std::move(request));
        platform::HttpResult result = co_await get;
        // A status other than 200, like an answer without episodes, leaves both failure and answer
        // unset: the caller gets none, nothing is logged or cached, and a later call asks again.
        if (!result.ok()) {
            failure = result.error->text;
        } else if (result.response->status == 200) {
            EpisodeSource source{*credentials, showTitle, logo, category};
            std::vector<ChannelRecord> records =
                episodesFromSeriesInfo(result.response->utf8Text(), source);
            if (!records.empty()) {
                answer = std::move(records);
            }
        }
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Reached after the catch as well, so a failed request frees its id. An id left in the set
    // would make later uncached calls for the series return none.
    store->_episodeFetchesInFlight.erase(seriesId);
    if (!failure.empty()) {
        platform::log(std::string(kSeriesFetchLogPrefix) + base::sanitizeUrlForLog(failure));
        co_return std::nullopt;
    }
    if (answer) {
        store->_seriesEpisodeCache.put(seriesId, *answer);
        _saveSeriesEpisodeCache(store).detach();
    }
    co_return answer;
}

platform::Task<void> _saveSeriesEpisodeCache(std::shared_ptr<SeriesEpisodeStore> store) {
    // A failed write only costs a new request the next time the series opens.
    (void)platform::settings().setString(kSeriesEpisodeCacheKey,
                                         encodeSeriesEpisodeCache(store->_seriesEpisodeCache));
    co_return;
}

platform::Task<void> _loadSeriesEpisodeCache(std::shared_ptr<SeriesEpisodeStore> store) {
    std::optional<std::string> text = platform::settings().getString(kSeriesEpisodeCacheKey);
    if (!text || text->empty()) {
        co_return;
    }
    // The text is moved into the closure, so the worker owns what it decodes and touches nothing
    // in the store.
    auto decode =
        platform::onWorker([text = std::move(*text)] { return decodeSeriesEpisodeCache(text); });
    SeriesEpisodeCache loaded = co_await decode;
    // A series fetched while the stored text was read is newer than its stored copy.
    for (const auto& [id, episodes] : store->_seriesEpisodeCache.entries()) {
        loaded.put(id, episodes);
    }
    // No suspension lies between the merge and this assignment, so no fetched series can slip in
    // and be lost. Stored series keep their places; those known only in memory follow them.
    store->_seriesEpisodeCache = std::move(loaded);
}

}  // namespace valdora::browser
