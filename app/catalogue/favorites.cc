/*
 * Converts the favourites between their stored JSON text and records, and picks the type and title
 * an entry is listed under. Reading goes from the settings store through parseFavorites into a
 * separate list, which replaces the caller's only once parsing has succeeded. Writing serialises
 * the complete list under the same key. Entry and member order survive both ways, because both use
 * ordered_json.
 */
#include "app/catalogue/favorites.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "platform/json_text.h"
#include "platform/log.h"

namespace valdora::catalogue {

ParsedFavorites parseFavorites(std::string_view json) {
    nlohmann::ordered_json doc;
    try {
        doc = platform::json::parseOrThrow<nlohmann::ordered_json>(json);
    } catch (const nlohmann::ordered_json::parse_error& error) {
        // The parser's own message quotes the text, which holds stream addresses.
        throw std::runtime_error("favourites are not JSON (error at byte " +
                                 std::to_string(error.byte) + ")");
    }
    if (!doc.is_array()) {
        throw std::runtime_error("favourites are not a list");
    }
    ParsedFavorites parsed;
    parsed.entries.reserve(doc.size());
    ChannelRecord::Builder builder;
    for (const auto& element : doc) {
        if (!element.is_object()) {
            ++parsed.skipped;
            continue;
        }
        // The builder is shared by all elements; without this, members of the previous entry would
        // carry over into the next.
        builder.clear();
        for (const auto& [key, value] : element.items()) {
            if (!value.is_null()) {
                builder.set(key, platform::json::textForm(value));
            }
        }
        parsed.entries.push_back(builder.build());
    }
    return parsed;
}

std::string favoritesJson(const std::vector<ChannelRecord>& favorites) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& entry : favorites) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < entry.size(); ++i) {
            // Values go out as JSON strings, so a member first read as a number is text after a
            // rewrite.
            object[std::string(entry.keyAt(i))] = std::string(entry.valueAt(i));
        }
        list.push_back(std::move(object));
    }
    return platform::json::dumpSafe(list);
}

FavoritesLoad readFavorites(const platform::SettingsStore& store,
                            std::vector<ChannelRecord>& favorites) {
    auto text = store.getString(kFavoritesKey);
    // A stored but empty text is not Missing; it goes on to the parser.
    if (!text) {
        return FavoritesLoad::Missing;
    }
    const std::string failure = "[Favori] Favori yükleme hatası: ";
    try {
        ParsedFavorites parsed = parseFavorites(*text);
        if (parsed.skipped > 0) {
            platform::log(failure + std::to_string(parsed.skipped) +
                          " favourites are not objects, skipped");
        }
        // Replaced only after parsing, so a throw leaves the caller's list as it was.
        favorites = std::move(parsed.entries);
        return FavoritesLoad::Loaded;
    } catch (const std::exception& error) {
        platform::log(failure + error.what());
        return FavoritesLoad::Unreadable;
    }
}

bool writeFavorites(platform::SettingsStore& store, const std::vector<ChannelRecord>& favorites) {
    return store.setString(kFavoritesKey, favoritesJson(favorites));
}

std::string_view favoriteModeType(std::string_view mode) {
    // The result views the caller's text here, so it must not outlive `mode`; other modes, "Favs"
    // included, give the literal below.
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

}  // namespace valdora::catalogue
