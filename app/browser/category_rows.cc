/*
 * Flattens the browser state into the rows of the category panel, rebuilt from nothing on each
 * call. Special rows take their counts from lists the state already holds, except that
 * `_allTitles()` may build its list, which is why the state is not const. Selection is a plain
 * comparison of each row's key with `_selectedCategory`.
 */
#include "app/browser/category_rows.h"

namespace valdora::browser {

std::vector<CategoryRowInfo> categoryRows(MainContentScreenState& state) {
    std::vector<CategoryRowInfo> rows;
    // Leaves both favourite flags at false, so a special row never offers the whole-category
    // toggle.
    auto special = [&](std::string_view key, const char* label, std::size_t count, RowAccent accent,
                       RowIcon icon) {
        CategoryRowInfo row;
        row.key = key;
        row.label = label;
        row.special = true;
        row.count = count;
        row.accent = accent;
        row.icon = icon;
        row.selected = state._selectedCategory == key;
        rows.push_back(std::move(row));
    };
    if (!state._continueWatching.empty()) {
        special(kContinueCategory, "continue_watching", state._continueWatching.size(),
                RowAccent::Red, RowIcon::History);
    }
    if (state._showFavsCategory()) {
        special(kFavsCategory, "favs_category", state._favTitles.size(), RowAccent::Pink,
                RowIcon::Heart);
    }
    if (!state._recommendations.empty()) {
        special(kForYouCategory, "for_you", state._recommendations.size(), RowAccent::Amber,
                RowIcon::ThumbUp);
    }
    if (state._showAllCategory()) {
        special(kAllCategory, "all_category", state._allTitles().size(), RowAccent::Amber,
                RowIcon::Grid);
    }
    // In "Favs" mode the toggle is withheld, and the && below then also skips
    // `_isCategoryAllFavorited()` for each category.
    const bool favsMode = state.mode == "Favs";
    for (const auto& category : state._grouped.categories) {
        CategoryRowInfo row;
        row.key = category.name;
        row.label = category.name;
        row.count = category.titles.size();
        row.offersFavoriteToggle = !favsMode;
        row.isFavorited = !favsMode && state._isCategoryAllFavorited(category.name);
        row.selected = state._selectedCategory == category.name;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace valdora::browser
