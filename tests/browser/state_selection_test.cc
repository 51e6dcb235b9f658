// Applying grouping results: selection fix-up, run numbering, the special rows and the titles
// handed to the middle pane.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/browser/browser_state.h"
#include "app/browser/category_rows.h"
#include "tests/browser/state_fixture.h"

namespace valdora::browser {
namespace {

using fixture::apply;
using fixture::grouped;
using Titles = std::vector<std::string>;

// The braced return builds the state directly in the caller, with no copy or move.
MainContentScreenState movieState() {
    return {nullptr, "Movie", "", std::nullopt};
}

// A selection survives if the new grouping still has that category, as "B" does. Everything else
// goes to the first category, including the special keys, in a state without favourites,
// recommendations or history.
TEST(StateSelection, FixUpAfterRegrouping) {
    struct Case {
        std::string selected;
        std::string expected;
    };
    const Case cases[] = {
        {"", "A"},           {"B", "B"},        {"Gone", "A"},
        {"__all__", "A"},    {"__favs__", "A"}, {"__continue__", "A"},
        {"__foryou__", "A"},
    };
    for (const auto& c : cases) {
        auto state = movieState();
        state._selectedCategory = c.selected;
        apply(state, grouped({{"A", {{"a1", {"u1"}}}}, {"B", {{"b1", {"u2"}}}}}));
        EXPECT_EQ(state._selectedCategory, c.expected) << c.selected;
        // Applying a result also ends the loading state.
        EXPECT_FALSE(state._loading);
    }
    auto state = movieState();
    state._selectedCategory = "A";
    apply(state, grouped({}));
    EXPECT_EQ(state._selectedCategory, "") << "an empty result leaves no selection";
}

// Starting a run is enough to outdate the one before it, whether or not that one has finished. A
// late result can thus be recognised by its number and dropped.
TEST(StateSelection, OnlyTheNewestRunCounts) {
    auto state = movieState();
    const auto first = state.startGroupingRun();
    const auto second = state.startGroupingRun();
    EXPECT_FALSE(state.isNewestRun(first));
    EXPECT_TRUE(state.isNewestRun(second));
}

TEST(StateSelection, SpecialRowsFollowTheirLists) {
    auto state = movieState();
    apply(state, grouped({{"A", {{"a1", {"u1"}}}}}));
    EXPECT_FALSE(state._showAllCategory()) << "one category";
    EXPECT_FALSE(state._showFavsCategory());

    // "a1" stands in both categories, so there are three listings but two distinct titles:
    // "__all__" counts 2, while "A" counts 1 and "B" counts 2.
    apply(state, grouped({{"A", {{"a1", {"u1"}}}}, {"B", {{"b1", {"u2"}}, {"a1", {"u3"}}}}}));
    state._favorites = {fixture::entry("b1", "u2")};
    // The favourites were assigned after the grouping was applied, so their titles have to be
    // worked out again before the rows are read.
    state._recomputeFavTitles();
    state._recommendations = {"a1"};
    // Two blank records are enough, since only their number appears in the row's count.
    state._continueWatching.resize(2);
    std::vector<std::string> keys;
    std::vector<std::size_t> counts;
    for (const auto& row : categoryRows(state)) {
        keys.push_back(row.key);
        counts.push_back(row.count);
    }
    EXPECT_EQ(keys, (Titles{"__continue__", "__favs__", "__foryou__", "__all__", "A", "B"}));
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 1, 1, 2, 1, 2}));

    // Two categories and a favourite are what brings up both special rows in Movie mode. In Favs
    // mode they stay hidden all the same, and no row offers the favourite toggle.
    MainContentScreenState favs(nullptr, "Favs", "", std::nullopt);
    apply(favs, grouped({{"Tüm Favoriler", {{"a1", {"u1"}}}}, {"X", {{"x", {"u9"}}}}}));
    favs._favorites = {fixture::entry("a1", "u1")};
    favs._recomputeFavTitles();
    EXPECT_FALSE(favs._showAllCategory());
    EXPECT_FALSE(favs._showFavsCategory());
    for (const auto& row : categoryRows(favs)) {
        EXPECT_FALSE(row.offersFavoriteToggle) << row.key;
    }
}

TEST(StateSelection, VisibleTitles) {
    auto state = movieState();
    apply(state, grouped({{"A", {{"a1", {"u1"}}, {"a2", {"u2"}}}},
                          {"B", {{"b1", {"u3"}}, {"a1", {"u4"}}}}}));
    // Both lists are set directly after the grouping, so the cases do not depend on how they are
    // worked out.
    state._favTitles = {"b1"};
    state._recommendations = {"a2", "b1"};

    struct Case {
        std::string selected;
        std::string query;
        Titles expected;
    };
    // With a query, a special row gives way to the whole catalogue, with "a1" listed once. The
    // query itself is not applied here: "x" matches none of the titles, yet all three come back,
    // and searchFilter narrows them later.
    const Case cases[] = {
        {"A", "", {"a1", "a2"}},
        {"B", "", {"b1", "a1"}},
        {"__all__", "", {"a1", "a2", "b1"}},
        {"__favs__", "", {"b1"}},
        {"__foryou__", "", {"a2", "b1"}},
        {"__continue__", "", {}},
        {"Missing", "", {}},
        {"__favs__", "x", {"a1", "a2", "b1"}},
        {"__continue__", "x", {"a1", "a2", "b1"}},
    };
    for (const auto& c : cases) {
        state._selectedCategory = c.selected;
        state._searchQuery = c.query;
        EXPECT_EQ(state.visibleTitles(), c.expected) << c.selected << " / " << c.query;
    }
}

// The query and the opened title belong to the previous view, so choosing a category drops both,
// even if it is the one already selected.
TEST(StateSelection, SelectingCategoryClearsSearchAndOpenedTitle) {
    auto state = movieState();
    apply(state, grouped({{"A", {{"a1", {"u1"}}}}}));
    state._searchQuery = "abc";
    state._selectedEntries = std::vector<catalogue::ChannelRecord>{fixture::entry("a1", "u1")};
    state._selectCategory("A");
    EXPECT_EQ(state._selectedCategory, "A");
    EXPECT_EQ(state._searchQuery, "") << "also when the same category is selected again";
    EXPECT_FALSE(state._selectedEntries.has_value());
}

TEST(StateSelection, AllTitlesFollowsARegroupingWithEqualCounts) {
    auto state = movieState();
    apply(state, grouped({{"A", {{"old", {"u1"}}}}}));
    // This read also fills the cached list. Without it the second read would have nothing outdated
    // to return, and the test would prove nothing.
    EXPECT_EQ(state._allTitles(), Titles{"old"});
    apply(state, grouped({{"A", {{"new", {"u1"}}}}}));
    EXPECT_EQ(state._allTitles(), Titles{"new"}) << "same shape, new titles: the cache is rebuilt";
    EXPECT_TRUE(state.hasTitle("new"));
    EXPECT_FALSE(state.hasTitle("old"));
}

}  // namespace
}  // namespace valdora::browser
