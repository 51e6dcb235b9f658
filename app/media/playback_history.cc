/*
 * Stores how far a movie or episode was played and keeps the list of watched entries, both through
 * the settings store. A save writes the position, then a known duration, then reads the stored
 * list, passes it through updatedWatchHistory and writes the result back. The resume keys and the
 * "urlHash" of a list element come from the same hash of the address, so both identify a stream
 * the same way.
 */
#include "app/media/playback_history.h"

#include <nlohmann/json.hpp>

#include "app/base/stored_url.h"
#include "platform/json_text.h"
#include "platform/settings_store.h"

namespace valdora::media {

namespace {

using catalogue::Field;
using Json = nlohmann::ordered_json;

// The keys of a history element, in their stored order.
constexpr std::string_view kEntryKeys[] = {"name", "showTitle", "episodeInfo", "logo",
                                           "type", "tvgName",   "category"};

// A value that is not a string is taken as its JSON text, so a "urlHash" stored as the number 123
// still equals the hash text "123".
std::string textOf(const Json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_null()) {
        return {};
    }
    return platform::json::dumpSafe(value);
}

}  // namespace

bool isResumableType(std::string_view type) {
    return type == "Movie" || type == "Series";
}

std::string resumeKey(std::string_view url) {
    return "pos_" + std::to_string(base::urlHashCode(url));
}

std::int64_t storedResumePosition(std::string_view url) {
    return platform::settings().getInt(resumeKey(url)).value_or(0);
}

std::string updatedWatchHistory(std::string_view history, const catalogue::ChannelRecord& entry) {
    const std::string url(entry.get(Field::Url));
    const std::string hash = std::to_string(base::urlHashCode(url));
    // With exceptions turned off, malformed text gives a discarded value, which is not an array
    // and so falls into the empty-list case below.
    Json list = Json::parse(history, nullptr, false);
    if (!list.is_array()) {
        list = Json::array();
    }
    Json kept = Json::array();
    for (auto& element : list) {
        if (element.is_object()) {
            std::string storedUrl = element.contains("url") ? textOf(element["url"]) : "";
            bool sameUrl = base::_decodeStreamUrl(storedUrl) == url;
            bool sameHash = element.contains("urlHash") && textOf(element["urlHash"]) == hash;
            if (sameUrl || sameHash) {
                continue;
            }
        }
        // Elements that are not objects cannot be matched to a stream; they stay in the list and
        // count towards the limit.
        kept.push_back(std::move(element));
    }
    Json fresh = Json::object();
    fresh["url"] = base::_encodeStreamUrl(url);
    fresh["urlHash"] = hash;
    for (std::string_view key : kEntryKeys) {
        fresh[std::string(key)] = std::string(entry.get(key));
    }
    Json result = Json::array();
    result.push_back(std::move(fresh));
    for (auto& element : kept) {
        // The new element is already counted, so at most 19 older ones follow it.
        if (result.size() >= kWatchHistoryLimit) {
            break;
        }
        result.push_back(std::move(element));
    }
    // Entry texts from a playlist may hold invalid UTF-8; this runs from the screen's disposal
    // too, where a throw would end the program.
    return platform::json::dumpSafe(result);
}

void saveResumePoint(const catalogue::ChannelRecord& entry, std::int64_t position,
                     std::int64_t duration) {
    if (!isResumableType(entry.get(Field::Type)) || position < kResumeThresholdSeconds) {
        return;
    }
    auto& store = platform::settings();
    const std::string key = resumeKey(entry.get(Field::Url));
    store.setInt(key, position);
    // An unknown duration leaves a "_dur" value from an earlier save in place.
    if (duration > 0) {
        store.setInt(key + "_dur", duration);
    }
    std::string history = store.getString(kWatchHistoryKey).value_or("[]");
    store.setString(kWatchHistoryKey, updatedWatchHistory(history, entry));
}

}  // namespace valdora::media
