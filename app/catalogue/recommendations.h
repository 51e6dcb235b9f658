// Recommendations: up to 20 titles of the shown catalogue most alike to the liked ones, by
// shared category and shared title words.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/catalogue/grouping.h"

namespace valdora::catalogue {

inline constexpr std::size_t kMaxRecommendations = 20;

struct RecommendationRequest {
    GroupedCatalogue groupedChannels;  // only its category and title names are used
    // Title -> "like" or "dislike" (other values are ignored), in the ratings' own order.
    std::vector<std::pair<std::string, std::string>> ratings;
};

// The words of a title that count: lower-cased, split outside [a-z0-9çğıöşü], three characters
// or more, stop words left out; repeats kept.
[[nodiscard]] std::vector<std::string> _titleKeywords(std::string_view title);

// Runs on a worker; takes and returns plain values. Best first; equal scores keep catalogue order.
[[nodiscard]] std::vector<std::string> _computeVodRecommendations(
    const RecommendationRequest& request);

}  // namespace valdora::catalogue
