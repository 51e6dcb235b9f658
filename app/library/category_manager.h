// The category manager's logic: the user's order, hidden names and type overrides of one mode's
// categories for the active profile, merged with the categories the catalogue has.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/grouping.h"
#include "platform/settings_store.h"

namespace valdora::library {

struct CategoryArrangement {
    std::vector<std::string> ordered;  // every category of the mode, in the user's order
    std::vector<std::string> hidden;   // in the order the names were hidden; stale names stay
    catalogue::CategoryTypeOverrides overrides;
};

// The stored order's names that `categories` holds, each once, then the other categories in
// their given order.
[[nodiscard]] std::vector<std::string> mergeCategoryOrder(
    const std::vector<std::string>& stored, const std::vector<std::string>& categories);

// Reads the arrangement of `mode` for the profile (the unsuffixed lists only when both suffixed
// ones are absent); absent values are empty.
[[nodiscard]] CategoryArrangement loadCategoryArrangement(
    const platform::SettingsStore& store, std::string_view mode,
    const std::vector<std::string>& categories, const std::optional<std::string>& profileUrl);

// Stores the order and the hidden names under the profile's suffixed keys.
void saveCategoryArrangement(platform::SettingsStore& store, std::string_view mode,
                             const std::optional<std::string>& profileUrl,
                             const CategoryArrangement& arrangement);

// A drag reported as "the row at `from` goes to `to`": a later target is lowered by one.
void moveCategory(std::vector<std::string>& ordered, std::size_t from, std::size_t to);

void setCategoryVisible(std::vector<std::string>& hidden, const std::string& name, bool visible);

// "auto" removes the category's override; "Live", "Movie" or "Series" sets it in place.
void setTypeOverride(catalogue::CategoryTypeOverrides& overrides, const std::string& category,
                     const std::string& type);

[[nodiscard]] std::optional<std::string> typeOverrideOf(
    const catalogue::CategoryTypeOverrides& overrides, const std::string& category);

// "Live" -> t("live_channels"), "Movie" -> t("movies"), "Series" -> t("series"), else itself.
[[nodiscard]] std::string _typeLabel(const std::string& type);

}  // namespace valdora::library
