/*
 * Keeps the map of title ratings as one JSON object in the settings store and turns it into input
 * for recommendations. Reading parses the whole object; a toggle reads it afresh, changes one
 * entry and writes everything back. Ordered containers are used on both sides, so the stored order
 * survives the round trip.
 */
#include "app/browser/vod_ratings.h"

#include <algorithm>

#include "platform/json_text.h"

namespace valdora::browser {

using Json = nlohmann::ordered_json;

VodRatings parseVodRatings(std::string_view text) {
    const Json decoded = platform::json::parseOrDiscard<Json>(text);
    VodRatings ratings;
    if (!decoded.is_object()) {
        return ratings;
    }
    for (const auto& [title, value] : decoded.items()) {
        ratings[title] = platform::json::textForm(value);
    }
    return ratings;
}

VodRatings readVodRatings(const platform::SettingsStore& store) {
    return parseVodRatings(store.getString(kVodRatingsKey).value_or("{}"));
}

void toggleVodRating(platform::SettingsStore& store, VodRatings& ratings, std::string_view title,
                     std::string_view value) {
    ratings = readVodRatings(store);
    const std::string key(title);
    auto found = ratings.find(key);
    // Pressing "like" on a liked title removes the entry; pressing "dislike" on it overwrites the
    // value in place, so a title never holds both. A title rated for the first time goes to the
    // end.
    if (found != ratings.end() && found->second == value) {
        ratings.erase(found);
    } else {
        ratings[key] = std::string(value);
    }
    Json object = Json::object();
    for (const auto& [name, rating] : ratings) {
        object[name] = rating;
    }
    store.setString(kVodRatingsKey, platform::json::dumpSafe(object));
}

// The result is a view into `ratings`: do not keep it past a change to the map, which may move or
// erase the string.
std::string_view ratingOf(const VodRatings& ratings, const std::string& title) {
    auto found = ratings.find(title);
    return found == ratings.end() ? std::string_view() : std::string_view(found->second);
}

bool hasLike(const VodRatings& ratings) {
    return std::any_of(ratings.begin(), ratings.end(),
                       [](const auto& rating) { return rating.second == kLike; });
}

catalogue::RecommendationRequest recommendationRequest(const catalogue::GroupedCatalogue& grouped,
                                                       const VodRatings& ratings) {
    catalogue::RecommendationRequest request;
    request.groupedChannels.categories.reserve(grouped.categories.size());
    for (const auto& category : grouped.categories) {
        catalogue::CategoryGroup names;
        names.name = category.name;
        names.titles.reserve(category.titles.size());
        for (const auto& group : category.titles) {
            // The empty braces leave out the title's entries, so no channel records are copied
            // into the request.
            names.titles.push_back(catalogue::TitleGroup{group.title, {}});
        }
        request.groupedChannels.categories.push_back(std::move(names));
    }
    request.ratings.assign(ratings.begin(), ratings.end());
    return request;
}

}  // namespace valdora::browser
