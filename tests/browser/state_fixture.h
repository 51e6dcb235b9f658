// Small grouped catalogues for the content browser's state tests.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/browser/browser_state.h"

namespace valdora::browser::fixture {

// A title without urls gives a group without entries.
struct Title {
    std::string title;
    std::vector<std::string> urls;  // one entry per url
};

inline catalogue::ChannelRecord entry(const std::string& title, const std::string& url,
                                      const std::string& type = "Movie") {
    return catalogue::ChannelRecord{{"name", title}, {"url", url}, {"type", type}};
}

// Categories, titles and urls keep the order in which they are written, which the tests on default
// order rely on. A title may stand in several categories, each with its own entries, and `type`
// goes to every entry.
inline catalogue::GroupedCatalogue grouped(
    std::initializer_list<std::pair<std::string, std::vector<Title>>> categories,
    const std::string& type = "Movie") {
    catalogue::GroupedCatalogue out;
    for (const auto& [name, titles] : categories) {
        catalogue::CategoryGroup category{name, {}};
        for (const auto& t : titles) {
            catalogue::TitleGroup group{t.title, {}};
            for (const auto& url : t.urls) {
                group.entries.push_back(entry(t.title, url, type));
            }
            // The group is moved only once its entries are complete, and a new one is made for the
            // next title.
            category.titles.push_back(std::move(group));
        }
        out.categories.push_back(std::move(category));
    }
    return out;
}

inline std::vector<std::string> namesOf(const catalogue::GroupedCatalogue& g) {
    std::vector<std::string> names;
    for (const auto& c : g.categories) {
        names.push_back(c.name);
    }
    return names;
}

// Applies `g` as a finished grouping run.
inline void apply(MainContentScreenState& state, catalogue::GroupedCatalogue g) {
    // The names are taken before the call, because `g` is moved there. Arguments have no fixed
    // order of evaluation, so reading the names inside the call could find an emptied catalogue.
    auto names = namesOf(g);
    state.applyGrouping(std::move(g), std::move(names), nullptr);
}

}  // namespace valdora::browser::fixture
