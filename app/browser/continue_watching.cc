/*
 * Joins two kinds of stored data: the watch history, a JSON array of entries, and the resume
 * positions, integers under keys made from a hash of the plain url. Loading turns matching entries
 * into items with text members, and the small readers work on those items alone. Removal goes back
 * to the store and must form the same keys as loading, so both use `resumeKeyOf()` and `hashOf()`.
 */
#include "app/browser/continue_watching.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/base/stored_url.h"
#include "app/home/watch_history.h"
#include "platform/json_text.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;
using Json = nlohmann::ordered_json;

namespace {

// Hash "123" gives "pos_123" for the position; callers append "_dur" for the duration,
// "pos_123_dur".
std::string resumeKeyOf(std::string_view hash) {
    return "pos_" + std::string(hash);
}

std::string hashOf(std::string_view url) {
    return std::to_string(base::urlHashCode(url));
}

// A missing history, unparsable text or JSON other than an array all come out as an empty array,
// so callers can loop without checks.
Json storedHistory(const platform::SettingsStore& store) {
    const std::string text = store.getString(home::kWatchHistoryKey).value_or("[]");
    Json list = platform::json::parseOrDiscard<Json>(text);
    return list.is_array() ? list : Json::array();
}

using platform::json::memberText;

}  // namespace

std::vector<ContinueWatchingItem> _loadContinueWatching(const platform::SettingsStore& store,
                                                        std::string_view mode) {
    std::vector<ContinueWatchingItem> items;
    for (const Json& element : storedHistory(store)) {
        if (!element.is_object() || memberText(element, "type") != mode) {
            continue;
        }
        const std::string url = base::_decodeStreamUrl(memberText(element, "url"));
        if (url.empty()) {
            continue;
        }
        // The stored hash wins, and only a missing or null one is computed from the url. The
        // contains() test must come first, because reading an absent key of a const JSON object
        // with [] is undefined.
        std::string hash = memberText(element, "urlHash");
        if (!element.contains("urlHash") || element["urlHash"].is_null()) {
            hash = hashOf(url);
        }
        // A missing position counts as 0 and so falls under the minimum: 29 is skipped, 30 is
        // kept.
        const std::int64_t position = store.getInt(resumeKeyOf(hash)).value_or(0);
        if (position < kContinueWatchingMinSeconds) {
            continue;
        }
        ContinueWatchingItem item;
        // Null members are dropped, so a null "urlHash" later looks absent and
        // `continueWatchingHash()` falls back to the url, as was done here. The url is stored
        // decoded, which lets it be compared with catalogue urls.
        for (const auto& [key, value] : element.items()) {
            if (value.is_null()) {
                continue;
            }
            item.members.emplace_back(key, key == "url" ? url : platform::json::textForm(value));
        }
        item.position = position;
        item.duration = store.getInt(resumeKeyOf(hash) + "_dur").value_or(0);
        items.push_back(std::move(item));
        // Tested after the push, so reading stops with the tenth accepted item; skipped entries
        // don't count towards the limit.
        if (items.size() >= kContinueWatchingLimit) {
            break;
        }
    }
    return items;
}

// The returned view points into the item's members, so it must not outlive the item or a change to
// them.
std::string_view continueWatchingValue(const ContinueWatchingItem& item, std::string_view key) {
    for (const auto& [name, value] : item.members) {
        if (name == key) {
            return value;
        }
    }
    return {};
}

std::string_view continueWatchingTitle(const ContinueWatchingItem& item) {
    if (auto show = continueWatchingValue(item, "showTitle"); !show.empty()) {
        return show;
    }
    return continueWatchingValue(item, "name");
}

// A duration below 1 returns early, which avoids dividing by zero. Position 45 of 90 gives 0.5,
// and 100 of 90 is clamped to 1.
double continueWatchingProgress(const ContinueWatchingItem& item) {
    if (item.duration < 1) {
        return 0;
    }
    return std::clamp(static_cast<double>(item.position) / static_cast<double>(item.duration), 0.0,
                      1.0);
}

std::string continueWatchingHash(const ContinueWatchingItem& item) {
    for (const auto& [name, value] : item.members) {
        if (name == "urlHash") {
            return value;
        }
    }
    const std::string_view url = continueWatchingValue(item, "url");
    return url.empty() ? std::string() : hashOf(url);
}

ChannelRecord continueWatchingRecord(const catalogue::Catalogue& all,
                                     const ContinueWatchingItem& item) {
    const std::string_view url = continueWatchingValue(item, "url");
    // Walks the catalogue from the start for each call; a null catalogue goes straight to the
    // record built from the members.
    if (all) {
        for (const ChannelRecord& record : *all) {
            if (record.get(Field::Url) == url) {
                return record;
            }
        }
    }
    ChannelRecord::Builder builder;
    for (std::string_view key :
         {"url", "name", "showTitle", "episodeInfo", "logo", "type", "tvgName", "category"}) {
        builder.set(key, continueWatchingValue(item, key));
    }
    return builder.build();
}

bool _removeFromContinueWatching(platform::SettingsStore& store, std::string_view url) {
    const std::string hash = hashOf(url);
    Json kept = Json::array();
    // Elements that are not objects are kept as they are; only matching objects are left out of
    // the rewritten list.
    for (Json& element : storedHistory(store)) {
        if (element.is_object()) {
            const bool sameUrl = base::_decodeStreamUrl(memberText(element, "url")) == url;
            // The contains() test also keeps [] from inserting a null "urlHash" into an entry that
            // lacks one, which would then be written back.
            const bool sameHash = element.contains("urlHash") && !element["urlHash"].is_null() &&
                                  memberText(element, "urlHash") == hash;
            if (sameUrl || sameHash) {
                continue;
            }
        }
        kept.push_back(std::move(element));
    }
    // The result covers the history write alone; the resume keys are removed even when that write
    // fails.
    const bool written = store.setString(home::kWatchHistoryKey, platform::json::dumpSafe(kept));
    store.remove(resumeKeyOf(hash));
    store.remove(resumeKeyOf(hash) + "_dur");
    return written;
}

void _clearAllContinueWatching(platform::SettingsStore& store,
                               const std::vector<ContinueWatchingItem>& items) {
    for (const ContinueWatchingItem& item : items) {
        const std::string hash = continueWatchingHash(item);
        // Without this check an item lacking a hash would address the bare keys "pos_" and
        // "pos__dur".
        if (hash.empty()) {
            continue;
        }
        store.remove(resumeKeyOf(hash));
        store.remove(resumeKeyOf(hash) + "_dur");
    }
    store.remove(home::kWatchHistoryKey);
}

}  // namespace valdora::browser
