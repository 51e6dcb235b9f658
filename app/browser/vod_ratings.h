// Likes and dislikes by title ("vod_ratings", one map for all modes) and the request the
// recommendation engine is given from them.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "app/catalogue/grouping.h"
#include "app/catalogue/recommendations.h"
#include "platform/settings_store.h"

namespace valdora::browser {

inline constexpr std::string_view kVodRatingsKey = "vod_ratings";
inline constexpr std::string_view kLike = "like";
inline constexpr std::string_view kDislike = "dislike";

// Title -> "like" or "dislike", in stored order.
using VodRatings = nlohmann::ordered_map<std::string, std::string>;

// The ratings of a stored text: every member in its text form; text that is not a JSON object
// gives no ratings.
[[nodiscard]] VodRatings parseVodRatings(std::string_view text);
// The stored ratings ("{}" when none are stored). Main loop only.
[[nodiscard]] VodRatings readVodRatings(const platform::SettingsStore& store);

// Pressing a thumb button: the title loses `value` when it holds it, else gets it. The stored
// map is read again first, so ratings made elsewhere (another mode, another screen) stay; the
// whole map is then stored and `ratings` becomes it. Main loop only.
void toggleVodRating(platform::SettingsStore& store, VodRatings& ratings, std::string_view title,
                     std::string_view value);

// The title's rating, empty when it has none.
[[nodiscard]] std::string_view ratingOf(const VodRatings& ratings, const std::string& title);

// Some rating is a like.
[[nodiscard]] bool hasLike(const VodRatings& ratings);

// What the engine needs: the category and title names of `grouped` (no entries) and the
// ratings in their order.
[[nodiscard]] catalogue::RecommendationRequest recommendationRequest(
    const catalogue::GroupedCatalogue& grouped, const VodRatings& ratings);

}  // namespace valdora::browser
