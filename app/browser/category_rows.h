// The rows of the content browser's category panel, in order: the special rows whose lists are
// filled, then every category of the grouped catalogue in display order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/browser/browser_state.h"

namespace valdora::browser {

enum class RowAccent { Red, Pink, Amber };
enum class RowIcon { None, History, Heart, ThumbUp, Grid };

struct CategoryRowInfo {
    std::string key;    // a category name or a special key
    std::string label;  // the translation key of a special row, else the category name
    bool special = false;
    std::size_t count = 0;
    RowAccent accent = RowAccent::Amber;
    RowIcon icon = RowIcon::None;
    bool offersFavoriteToggle = false;
    bool isFavorited = false;
    bool selected = false;

    bool operator==(const CategoryRowInfo&) const = default;
};

[[nodiscard]] std::vector<CategoryRowInfo> categoryRows(MainContentScreenState& state);

}  // namespace valdora::browser
