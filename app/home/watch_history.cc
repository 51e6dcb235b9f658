/*
 * Turns the stored history text into entries of key and text pairs, looks values up in them, and
 * removes the stored text. Loading reads the settings store and hands the text to the parser. A
 * missing setting gives an empty list, while unusable text gives no list at all, so callers can
 * tell the two apart.
 */
#include "app/home/watch_history.h"

#include <nlohmann/json.hpp>

#include "app/base/stored_url.h"
#include "platform/json_text.h"
#include "platform/settings_store.h"

namespace valdora::home {

// The view points into this entry's own strings, so it must not outlive the entry or a change to
// `members`.
std::optional<std::string_view> WatchHistoryEntry::find(std::string_view key) const {
    for (const auto& [name, value] : members) {
        if (name == key) {
            return std::string_view(value);
        }
    }
    return std::nullopt;
}

std::string_view WatchHistoryEntry::get(std::string_view key) const {
    return find(key).value_or(std::string_view());
}

std::optional<std::vector<WatchHistoryEntry>> parseWatchHistory(std::string_view text) {
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, tested
    // next.
    nlohmann::ordered_json decoded = nlohmann::ordered_json::parse(text, nullptr, false);
    if (decoded.is_discarded() || !decoded.is_array()) {
        return std::nullopt;
    }
    std::vector<WatchHistoryEntry> entries;
    entries.reserve(decoded.size());
    for (const auto& item : decoded) {
        if (!item.is_object()) {
            // One bad item rejects the whole list: [{}, 2] gives nothing, not one entry.
            return std::nullopt;
        }
        WatchHistoryEntry entry;
        entry.members.reserve(item.size());
        for (const auto& [key, value] : item.items()) {
            // A null member counts as absent: no "null" logo or name on screen.
            if (!value.is_null()) {
                entry.members.emplace_back(key, platform::json::textForm(value));
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::vector<WatchHistoryEntry>> _loadWatchHistory() {
    std::string text = platform::settings().getString(kWatchHistoryKey).value_or("[]");
    return parseWatchHistory(text);
}

std::string watchHistoryUrl(const WatchHistoryEntry& entry) {
    return base::_decodeStreamUrl(entry.get("url"));
}

bool clearWatchHistory() {
    return platform::settings().remove(kWatchHistoryKey);
}

}  // namespace valdora::home
