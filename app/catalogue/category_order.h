// The user's hidden categories and category order for one mode, as the category manager stores
// them per profile, and the display order they give a grouping result.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings_store.h"

namespace valdora::catalogue {

struct CategoryPrefs {
    std::vector<std::string> hidden;
    std::vector<std::string> order;
};

// "_" + urlHashCode of the plain profile URL in decimal; empty without a profile.
[[nodiscard]] std::string categoryKeySuffix(std::optional<std::string_view> profileUrl);

// "hidden_categories_" + mode + suffix and "category_order_" + mode + suffix.
[[nodiscard]] std::string hiddenCategoriesKey(std::string_view mode, std::string_view suffix);
[[nodiscard]] std::string categoryOrderKey(std::string_view mode, std::string_view suffix);

// The stored lists for `mode`; the unsuffixed pair is read instead only when `suffix` is not
// empty and both suffixed lists are absent. An absent list is empty.
[[nodiscard]] CategoryPrefs readCategoryPrefs(const platform::SettingsStore& store,
                                              std::string_view mode, std::string_view suffix);

// First the stored order's names that `names` holds and that are not hidden, then the other
// names that are not hidden, in their order; each name once.
[[nodiscard]] std::vector<std::string> displayOrder(const std::vector<std::string>& names,
                                                    const CategoryPrefs& prefs);

}  // namespace valdora::catalogue
