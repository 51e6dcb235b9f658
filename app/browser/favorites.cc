/*
 * Turns the favourites into JSON text and back, and keeps that text under one settings key. A read
 * takes the text from the store to parseFavorites, and a text that fails to parse comes back as
 * nothing instead of an empty list, so callers can tell "no favourites" from "unreadable". A write
 * serialises the whole list each time. The two lookups at the end work on their arguments alone
 * and never touch the store.
 */
#include "app/browser/favorites.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "platform/json_text.h"
#include "platform/log.h"

namespace valdora::browser {

using catalogue::ChannelRecord;
using catalogue::Field;

// One bad element rejects the whole text, so no caller gets a shortened list that it might store
// back. An empty array gives an empty list.
std::vector<ChannelRecord> parseFavorites(std::string_view json) {
    const auto doc = platform::json::parseOrThrow<nlohmann::ordered_json>(json);
    if (!doc.is_array()) {
        throw std::runtime_error("favourites are not a list");
    }
    std::vector<ChannelRecord> out;
    out.reserve(doc.size());
    ChannelRecord::Builder builder;
    for (const auto& element : doc) {
        if (!element.is_object()) {
            throw std::runtime_error("a favourite is not an object");
        }
        // The builder is shared by all elements; without this, fields of the previous favourite
        // would leak into one that lacks them.
        builder.clear();
        for (const auto& [key, value] : element.items()) {
            if (!value.is_string()) {
                throw std::runtime_error("a favourite holds a value that is not a text");
            }
            builder.set(key, value.get_ref<const std::string&>());
        }
        out.push_back(builder.build());
    }
    return out;
}

std::string favoritesJson(const std::vector<ChannelRecord>& favorites) {
    // The ordered type keeps keys in insertion order, so a record's fields are written in the
    // order it holds them.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& entry : favorites) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < entry.size(); ++i) {
            object[std::string(entry.keyAt(i))] = std::string(entry.valueAt(i));
        }
        list.push_back(std::move(object));
    }
    return platform::json::dumpSafe(list);
}

std::optional<std::vector<ChannelRecord>> readFavorites(const platform::SettingsStore& store) {
    auto text = store.getString(kFavoritesKey);
    if (!text) {
        return std::nullopt;
    }
    try {
        return parseFavorites(*text);
    } catch (const std::exception& error) {
        platform::log(std::string("[Favori] Favori yükleme hatası: ") + error.what());
        return std::nullopt;
    }
}

bool writeFavorites(platform::SettingsStore& store, const std::vector<ChannelRecord>& favorites) {
    return store.setString(kFavoritesKey, favoritesJson(favorites));
}

// For "Live" and "Movie" the result views the caller's own text and must not outlive it.
std::string_view favoriteModeType(std::string_view mode) {
    if (mode == "Live" || mode == "Movie") {
        return mode;
    }
    return "Series";
}

std::string_view favoriteTitleOf(const ChannelRecord& entry) {
    if (auto show = entry.get(Field::ShowTitle); !show.empty()) {
        return show;
    }
    return entry.get(Field::Name);
}

}  // namespace valdora::browser
