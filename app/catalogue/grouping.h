// Grouping of the catalogue for one mode (category -> title -> entries, in order of first
// occurrence), series information from entry names, and the per-profile category type overrides.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/channel_record.h"

namespace valdora::catalogue {

struct TitleGroup {
    std::string title;
    std::vector<ChannelRecord> entries;  // grouping copies, in input order
};

struct CategoryGroup {
    std::string name;
    std::vector<TitleGroup> titles;  // in order of first occurrence
};

struct GroupedCatalogue {
    std::vector<CategoryGroup> categories;  // in order of first occurrence

    std::size_t titleCount() const;
    const CategoryGroup* find(std::string_view category) const;
};

// Category name -> "Live", "Movie" or "Series", each category once, in the order the overrides
// were made (the order they are stored in).
using CategoryTypeOverrides = std::vector<std::pair<std::string, std::string>>;

struct GroupingRequest {
    Catalogue allChannels;
    std::string mode;  // "Live", "Movie", "Series" or "Favs"
    std::vector<ChannelRecord> favorites;
    CategoryTypeOverrides categoryTypeOverrides;
};

struct SeriesInfo {
    std::string showTitle;
    std::string episodeInfo;
    std::string season;  // decimal without leading zeros; "1" when none is found
};

inline constexpr std::string_view kUntitledSeries = "İsimsiz Dizi";
inline constexpr std::string_view kAllFavoritesCategory = "Tüm Favoriler";

// Runs on a worker; takes and returns plain values; reads no settings. A record without "name"
// or "category" is read as having the empty text there.
[[nodiscard]] GroupedCatalogue _groupChannelsIsolate(const GroupingRequest& request);

[[nodiscard]] SeriesInfo _extractSeriesInfo(std::string_view tvgName, std::string_view name);

// Drops trailing separators and a trailing quality tag (at most three rounds).
[[nodiscard]] std::string _stripTitleJunk(std::string_view text);

// "category_type_override_" + urlHashCode of the profile URL; the bare prefix without a URL.
[[nodiscard]] std::string _categoryTypeOverrideKey(std::optional<std::string_view> profileUrl);

// The stored overrides; none when missing, unreadable or not a JSON object.
[[nodiscard]] CategoryTypeOverrides _loadCategoryTypeOverrides(
    std::optional<std::string_view> profileUrl);

// Stores the whole map as JSON object text ("{}" when empty).
void _saveCategoryTypeOverrides(std::optional<std::string_view> profileUrl,
                                const CategoryTypeOverrides& overrides);

}  // namespace valdora::catalogue
