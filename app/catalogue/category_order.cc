/*
 * Turns a profile address into a key suffix, reads the two stored lists under keys built from it,
 * and applies them to category names without touching the store again.
 */
#include "app/catalogue/category_order.h"

#include <unordered_set>

#include "app/base/stored_url.h"

namespace valdora::catalogue {

std::string categoryKeySuffix(std::optional<std::string_view> profileUrl) {
    // An empty address still gets a suffix; only an absent one gives none.
    if (!profileUrl) {
        return {};
    }
    return "_" + std::to_string(base::urlHashCode(*profileUrl));
}

std::string hiddenCategoriesKey(std::string_view mode, std::string_view suffix) {
    return "hidden_categories_" + std::string(mode) + std::string(suffix);
}

std::string categoryOrderKey(std::string_view mode, std::string_view suffix) {
    return "category_order_" + std::string(mode) + std::string(suffix);
}

CategoryPrefs readCategoryPrefs(const platform::SettingsStore& store, std::string_view mode,
                                std::string_view suffix) {
    auto hidden = store.getStringList(hiddenCategoriesKey(mode, suffix));
    auto order = store.getStringList(categoryOrderKey(mode, suffix));
    // One suffixed list, even an empty one, is enough to block the fallback, so the two lists
    // never come from different key pairs.
    if (!suffix.empty() && !hidden && !order) {
        hidden = store.getStringList(hiddenCategoriesKey(mode, ""));
        order = store.getStringList(categoryOrderKey(mode, ""));
    }
    return {hidden.value_or(std::vector<std::string>{}),
            order.value_or(std::vector<std::string>{})};
}

std::vector<std::string> displayOrder(const std::vector<std::string>& names,
                                      const CategoryPrefs& prefs) {
    const std::unordered_set<std::string_view> present(names.begin(), names.end());
    const std::unordered_set<std::string_view> hidden(prefs.hidden.begin(), prefs.hidden.end());
    // Holds views into `prefs.order` and `names`, not into `out`, whose strings may move as it
    // grows.
    std::unordered_set<std::string_view> taken;
    std::vector<std::string> out;
    auto take = [&](const std::string& name) {
        if (!hidden.contains(name) && taken.insert(name).second) {
            out.push_back(name);
        }
    };
    // Names A, B, C with order C, X, A and B hidden: X is absent, so this gives C, A.
    for (const auto& name : prefs.order) {
        if (present.contains(name)) {
            take(name);
        }
    }
    for (const auto& name : names) {
        take(name);
    }
    return out;
}

}  // namespace valdora::catalogue
