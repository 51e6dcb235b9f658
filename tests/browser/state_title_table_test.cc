// A grouping applied before its title table: what waits for the table, what is answered without
// it, and which table is taken when it arrives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/browser/browser_state.h"
#include "app/browser/category_rows.h"
#include "tests/browser/state_fixture.h"

namespace valdora::browser {
namespace {

using fixture::entry;
using fixture::grouped;
using fixture::namesOf;
using Titles = std::vector<std::string>;

// "Alien" is in both categories, so the five listings hold four distinct titles. "Çağrı" and
// "cadı" make the sorted order depend on the Turkish-aware comparison.
catalogue::GroupedCatalogue films() {
    return grouped({{"Action", {{"Mad Max", {"u1"}}, {"Alien", {"u2"}}}},
                    {"Drama", {{"Çağrı", {"u3"}}, {"Alien", {"u4"}}, {"cadı", {"u5"}}}}});
}

// Applies `g` the way the screen does: the categories first, the table awaited.
std::uint64_t applyBeforeTable(MainContentScreenState& state, catalogue::GroupedCatalogue g) {
    // The names and titles are read before `g` is moved away. Passing the plain title list is what
    // leaves the state waiting for a table, and the returned generation is needed later to install
    // the matching one.
    auto names = namesOf(g);
    auto titles = distinctTitles(g);
    state.applyGrouping(std::move(g), std::move(names), std::move(titles));
    return state._groupedGeneration;
}

TEST(StateTitleTable, DistinctTitlesKeepFirstOccurrence) {
    EXPECT_EQ(distinctTitles(films()), (Titles{"Mad Max", "Alien", "Çağrı", "cadı"}));
}

TEST(StateTitleTable, CategoriesAnsweredBeforeTheTable) {
    MainContentScreenState state(nullptr, "Movie", "", std::nullopt);
    // The favourites are in place before the grouping, which works out their titles. "Gone" is not
    // in the catalogue and drops out, and the rest keep the favourites' order, not the
    // catalogue's.
    state._favorites = {entry("cadı", "u5"), entry("Gone", "u9"), entry("Alien", "u2")};
    applyBeforeTable(state, films());
    ASSERT_TRUE(state.awaitingTitleTable());
    EXPECT_EQ(state._allTitles(), (Titles{"Mad Max", "Alien", "Çağrı", "cadı"}));
    EXPECT_EQ(state._favTitles, (Titles{"cadı", "Alien"}));
    const auto rows = categoryRows(state);
    ASSERT_FALSE(rows.empty());
    // The favourites row comes first, so the row for all titles is at index 1.
    EXPECT_EQ(rows[1].key, kAllCategory);
    EXPECT_EQ(rows[1].count, 4u);
    EXPECT_FALSE(state.titlesWaitForTable()) << "a category in its own order needs no table";
    EXPECT_EQ(state.visibleTitles(), (Titles{"Mad Max", "Alien"}));
    EXPECT_TRUE(state.awaitingTitleTable()) << "nothing above built the table on the spot";
}

TEST(StateTitleTable, WhatWaitsForTheTable) {
    struct Case {
        std::string mode;
        std::string sort;
        std::string category;
        std::string query;
        bool waits;
    };
    // A search needs the table on any row, and so does a sorted order, which for series includes
    // "default". The "__foryou__" row keeps its own order and therefore waits only once there is a
    // query.
    const Case cases[] = {
        {"Movie", "default", "Action", "", false},     {"Movie", "az", "Action", "", true},
        {"Movie", "za", "__all__", "", true},          {"Movie", "default", "Action", "al", true},
        {"Movie", "az", "__foryou__", "", false},      {"Series", "default", "Action", "", true},
        {"Movie", "default", "__foryou__", "x", true},
    };
    for (const auto& c : cases) {
        MainContentScreenState state(nullptr, c.mode, "", std::nullopt);
        state._setSortMode(c.sort);
        applyBeforeTable(state, films());
        // The selection comes after the grouping, which would otherwise replace "__all__" or
        // "__foryou__" with the first category.
        state._selectedCategory = c.category;
        state.setSearchQuery(c.query);
        EXPECT_EQ(state.titlesWaitForTable(), c.waits)
            << c.mode << " " << c.sort << " " << c.category << " '" << c.query << "'";
    }
}

TEST(StateTitleTable, SearchAndSortSetBeforeTheTableApplyWhenItArrives) {
    MainContentScreenState state(nullptr, "Movie", "", std::nullopt);
    // The generation ties a table to this grouping, and installTitleTable refuses one that carries
    // another number.
    const std::uint64_t generation = applyBeforeTable(state, films());
    state._setSortMode("az");
    state.setSearchQuery("A");
    ASSERT_TRUE(state.titlesWaitForTable());
    ASSERT_TRUE(state.installTitleTable(TitleTable::build(distinctTitles(films())), generation));
    EXPECT_FALSE(state.awaitingTitleTable());
    EXPECT_FALSE(state.titlesWaitForTable());
    // The search covers the whole catalogue although "Action" is selected, and it ignores case.
    // All four titles contain an "a", so all of them stay, in sorted order and with "Alien" once.
    EXPECT_EQ(state.searchFilter(state._applyTitleSort(state.visibleTitles())),
              (Titles{"Alien", "cadı", "Çağrı", "Mad Max"}));
    EXPECT_FALSE(state.installTitleTable(TitleTable::build(distinctTitles(films())), generation))
        << "installed once";
}

TEST(StateTitleTable, NewerGroupingWinsOverAnOlderTable) {
    MainContentScreenState state(nullptr, "Movie", "", std::nullopt);
    const std::uint64_t first = applyBeforeTable(state, films());
    // The newer grouping drops "Alien" and adds "Zorro", so the two tables can be told apart. It
    // is passed on as a copy because its titles are needed again for the second table.
    auto newer = grouped({{"Action", {{"Zorro", {"u7"}}, {"Mad Max", {"u1"}}}}});
    const std::uint64_t second = applyBeforeTable(state, newer);
    // The table for the first grouping arrives late and is refused. The state goes on waiting, and
    // its titles still come from the newer grouping.
    EXPECT_FALSE(state.installTitleTable(TitleTable::build(distinctTitles(films())), first));
    EXPECT_TRUE(state.awaitingTitleTable());
    EXPECT_EQ(state._allTitles(), (Titles{"Zorro", "Mad Max"}));
    EXPECT_TRUE(state.installTitleTable(TitleTable::build(distinctTitles(newer)), second));
    state._setSortMode("az");
    // Sorting and the title lookups below now use the second table, so "Alien", known only to the
    // first grouping, must not be found.
    EXPECT_EQ(state._applyTitleSort(state._allTitles()), (Titles{"Mad Max", "Zorro"}));
    EXPECT_TRUE(state.hasTitle("Zorro"));
    EXPECT_FALSE(state.hasTitle("Alien"));
}

}  // namespace
}  // namespace valdora::browser
