// The three title orders, their Turkish-aware comparison and the stored choice per mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/browser/browser_state.h"
#include "tests/browser/state_fixture.h"

namespace valdora::browser {
namespace {

using fixture::apply;
using fixture::grouped;
using Titles = std::vector<std::string>;

// Puts all the titles into the single category "C" in the given order. Each gets a url of its own,
// "u0", "u1" and so on.
std::unique_ptr<MainContentScreenState> withTitles(const std::string& mode, const Titles& titles) {
    auto state = std::make_unique<MainContentScreenState>(nullptr, mode, "", std::nullopt);
    std::vector<fixture::Title> list;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        list.push_back({titles[i], {"u" + std::to_string(i)}});
    }
    apply(*state, grouped({{"C", list}}));
    return state;
}

TEST(SortTitles, Orders) {
    // Case is ignored and "Ç" compares like "c", so the order follows cad, cag, cev. Comparing
    // bytes would put "Ceviz" first and "Çağrı" last.
    const Titles input = {"Çağrı", "cadı", "Ceviz"};
    struct Case {
        std::string mode;
        std::string sort;
        std::string category;
        Titles expected;
    };
    // "default" keeps the given order for movies but sorts series from a to z. The "__foryou__"
    // row keeps its own order whatever sort is chosen.
    const Case cases[] = {
        {"Movie", "default", "C", {"Çağrı", "cadı", "Ceviz"}},
        {"Movie", "az", "C", {"cadı", "Çağrı", "Ceviz"}},
        {"Movie", "za", "C", {"Ceviz", "Çağrı", "cadı"}},
        {"Series", "default", "C", {"cadı", "Çağrı", "Ceviz"}},
        {"Series", "za", "C", {"Ceviz", "Çağrı", "cadı"}},
        {"Movie", "az", "__foryou__", {"Çağrı", "cadı", "Ceviz"}},
    };
    for (const auto& c : cases) {
        auto owned = withTitles(c.mode, input);
        auto& state = *owned;
        state._setSortMode(c.sort);
        // Set after the grouping, because applying one would replace a selection that is not among
        // its categories.
        state._selectedCategory = c.category;
        // Both a copied list and the catalogue's own title list.
        EXPECT_EQ(state._applyTitleSort(Titles(input)), c.expected) << c.mode << " " << c.sort;
        EXPECT_EQ(state._applyTitleSort(state._allTitles()), c.expected) << c.mode << " " << c.sort;
    }
}

// Only "b" is in the catalogue, so the other titles have to be compared without prepared data. "I"
// and "ı" count as the same letter, and the third letter decides: "g" in "Ilgaz" comes before "ı"
// in "ılık".
TEST(SortTitles, TitlesOutsideTheCatalogueSortToo) {
    auto owned = withTitles("Movie", {"b"});
    auto& state = *owned;
    state._setSortMode("az");
    EXPECT_EQ(state._applyTitleSort(Titles{"Zeta", "ılık", "b", "Ilgaz"}),
              (Titles{"b", "Ilgaz", "ılık", "Zeta"}));
}

TEST(SortTitles, CacheFollowsSortChangeAndRegrouping) {
    auto owned = withTitles("Movie", {"b", "a"});
    auto& state = *owned;
    state._setSortMode("az");
    state._selectedCategory = "C";
    // The same list is sorted under both orders, so a result kept from "az" would show up as a, b
    // after the switch to "za".
    const Titles list = {"b", "a"};
    EXPECT_EQ(state._applyTitleSort(list), (Titles{"a", "b"}));
    state._setSortMode("za");
    EXPECT_EQ(state._applyTitleSort(list), (Titles{"b", "a"}));
    // Category, order and list length stay as they were, and only the catalogue is new. A cache
    // that compared just those would answer with the old b, a.
    apply(state, grouped({{"C", {{"y", {"1"}}, {"x", {"2"}}}}}));
    EXPECT_EQ(state._applyTitleSort(Titles{"y", "x"}), (Titles{"y", "x"}))
        << "same category, query, order and length after a regrouping: sorted afresh";
}

// The stored text has to match exactly: "AZ" is not taken for "az", and an unknown or absent value
// falls back to "default".
TEST(SortTitles, StoredChoice) {
    struct Case {
        std::optional<std::string> stored;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, "default"},
        {"default", "default"},
        {"AZ", "default"},
        {"az", "az"},
        {"za", "za"},
    };
    for (const auto& c : cases) {
        MainContentScreenState state(nullptr, "Movie", "", std::nullopt);
        state.applyStoredSortMode(c.stored);
        EXPECT_EQ(state._sortMode, c.expected) << c.stored.value_or("(absent)");
    }
    // The key contains the mode, so each mode remembers its own order.
    EXPECT_EQ(MainContentScreenState(nullptr, "Favs", "", std::nullopt)._sortPrefKey(),
              "title_sort_Favs");
}

}  // namespace
}  // namespace valdora::browser
