/*
 * Turns the stored order, hidden names and type overrides of a mode into one CategoryArrangement
 * and provides the small edits made to it. Loading merges the stored order with the categories the
 * catalogue has now. The edits work on lists in memory and touch no store, so a caller has to save
 * after them. Saving writes the order and the hidden names but not the overrides, which are stored
 * by a separate call. Load and save both reduce the profile address with the same rule, so they
 * agree on the key suffix.
 */
#include "app/library/category_manager.h"

#include <algorithm>
#include <unordered_set>

#include "app/base/localisation.h"
#include "app/catalogue/category_order.h"

namespace valdora::library {

namespace {

// An empty profile address counts as none: the keys then have no suffix.
std::optional<std::string_view> profileOf(const std::optional<std::string>& profileUrl) {
    if (!profileUrl || profileUrl->empty()) {
        return std::nullopt;
    }
    // The view borrows the caller's string, so it must not outlive `profileUrl`.
    return std::string_view(*profileUrl);
}

}  // namespace

std::vector<std::string> mergeCategoryOrder(const std::vector<std::string>& stored,
                                            const std::vector<std::string>& categories) {
    const std::unordered_set<std::string_view> present(categories.begin(), categories.end());
    std::unordered_set<std::string_view> placed;
    std::vector<std::string> ordered;
    // Stored {B, X, A, B} with categories {A, B, C} gives B, A here: X is not present, and the
    // second B is refused because insert reports it as already placed.
    for (const std::string& name : stored) {
        if (present.contains(name) && placed.insert(name).second) {
            ordered.push_back(name);
        }
    }
    // Continuing that example, C is the only name not yet placed, so the result is B, A, C. A name
    // repeated in `categories` is dropped here too.
    for (const std::string& name : categories) {
        if (placed.insert(name).second) {
            ordered.push_back(name);
        }
    }
    return ordered;
}

CategoryArrangement loadCategoryArrangement(const platform::SettingsStore& store,
                                            std::string_view mode,
                                            const std::vector<std::string>& categories,
                                            const std::optional<std::string>& profileUrl) {
    const std::optional<std::string_view> profile = profileOf(profileUrl);
    catalogue::CategoryPrefs prefs =
        catalogue::readCategoryPrefs(store, mode, catalogue::categoryKeySuffix(profile));
    CategoryArrangement arrangement;
    arrangement.ordered = mergeCategoryOrder(prefs.order, categories);
    // The hidden names as a set that keeps its insertion order.
    std::unordered_set<std::string_view> seen;
    for (const std::string& name : prefs.hidden) {
        if (seen.insert(name).second) {
            arrangement.hidden.push_back(name);
        }
    }
    // The overrides are looked up by profile alone: neither the mode nor `store` takes part.
    arrangement.overrides = catalogue::_loadCategoryTypeOverrides(profile);
    return arrangement;
}

void saveCategoryArrangement(platform::SettingsStore& store, std::string_view mode,
                             const std::optional<std::string>& profileUrl,
                             const CategoryArrangement& arrangement) {
    const std::string suffix = catalogue::categoryKeySuffix(profileOf(profileUrl));
    // An order built by mergeCategoryOrder has lost the names the catalogue lacks, so saving it
    // forgets their places.
    store.setStringList(catalogue::categoryOrderKey(mode, suffix), arrangement.ordered);
    store.setStringList(catalogue::hiddenCategoriesKey(mode, suffix), arrangement.hidden);
}

void moveCategory(std::vector<std::string>& ordered, std::size_t from, std::size_t to) {
    if (from >= ordered.size()) {
        return;
    }
    // `to` counts positions before the row is taken out. Moving 0 to 2 in {A, B, C} becomes 1 and
    // gives B, A, C.
    if (to > from) {
        --to;
    }
    // The list is not empty here, since `from` passed the check, so the subtraction cannot wrap. A
    // target past the end becomes the last place.
    to = std::min(to, ordered.size() - 1);
    std::string name = std::move(ordered[from]);
    ordered.erase(ordered.begin() + static_cast<std::ptrdiff_t>(from));
    ordered.insert(ordered.begin() + static_cast<std::ptrdiff_t>(to), std::move(name));
}

void setCategoryVisible(std::vector<std::string>& hidden, const std::string& name, bool visible) {
    auto it = std::find(hidden.begin(), hidden.end(), name);
    // Acts only on a real change, so hiding a name twice adds no second entry.
    if (visible && it != hidden.end()) {
        hidden.erase(it);
    } else if (!visible && it == hidden.end()) {
        hidden.push_back(name);
    }
}

void setTypeOverride(catalogue::CategoryTypeOverrides& overrides, const std::string& category,
                     const std::string& type) {
    auto it = std::find_if(overrides.begin(), overrides.end(),
                           [&](const auto& entry) { return entry.first == category; });
    // "auto" is expressed by having no entry, which typeOverrideOf reports as `std::nullopt`.
    if (type == "auto") {
        if (it != overrides.end()) {
            overrides.erase(it);
        }
        return;
    }
    if (it != overrides.end()) {
        it->second = type;
    } else {
        overrides.emplace_back(category, type);
    }
}

std::optional<std::string> typeOverrideOf(const catalogue::CategoryTypeOverrides& overrides,
                                          const std::string& category) {
    for (const auto& [name, type] : overrides) {
        if (name == category) {
            return type;
        }
    }
    return std::nullopt;
}

std::string _typeLabel(const std::string& type) {
    if (type == "Live") {
        return base::t("live_channels");
    }
    if (type == "Movie") {
        return base::t("movies");
    }
    if (type == "Series") {
        return base::t("series");
    }
    return type;
}

}  // namespace valdora::library
