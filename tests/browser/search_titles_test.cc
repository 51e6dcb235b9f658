// What a search query matches, whichever list it filters, and the typing debounce.
#include <gtest/gtest.h>

#include <glib.h>

#include <string>
#include <vector>

#include "app/base/debounce.h"
#include "app/browser/browser_state.h"
#include "tests/browser/state_fixture.h"

namespace valdora::browser {
namespace {

using fixture::apply;
using fixture::grouped;
using Titles = std::vector<std::string>;

TEST(SearchTitles, Matching) {
    MainContentScreenState state(nullptr, "Movie", "", std::nullopt);
    // The titles cover both pairs of Turkish letters. "I" and "İ" both match "i", while the
    // dotless "ı" matches only itself, so the query "ı" finds just "ılık".
    apply(state, grouped({{"A", {{"Mad Max", {"1"}}, {"Istanbul", {"2"}}}},
                          {"B", {{"İzmir", {"3"}}, {"Big Fish ", {"4"}}, {"ılık", {"5"}}}}}));
    // Spaces in a query count: "fish " needs the trailing space of "Big Fish ", and " mad" finds
    // nothing because the title starts with its "M".
    struct Case {
        std::string query;
        Titles expected;
    };
    const Case cases[] = {
        {"MAX", {"Mad Max"}},     {"ı", {"ılık"}}, {"i", {"Istanbul", "İzmir", "Big Fish "}},
        {"fish ", {"Big Fish "}}, {" mad", {}},    {"zzz", {}},
    };
    for (const auto& c : cases) {
        state._searchQuery = c.query;
        EXPECT_EQ(state.searchFilter(state._allTitles()), c.expected) << "'" << c.query << "'";
        state._setSortMode("az");
        Titles sorted = state._applyTitleSort(state._allTitles());
        // A copy has another address, so no result remembered for the original list can answer for
        // it.
        Titles copyFiltered = state.searchFilter(Titles(sorted));
        EXPECT_EQ(state.searchFilter(state._applyTitleSort(state._allTitles())), copyFiltered)
            << "the sorted list and a copy of it filter alike";
        // The next case expects its titles in catalogue order again.
        state._setSortMode("default");
    }
    state._searchQuery = "max";
    // Titles unknown to the catalogue are matched by their own text.
    EXPECT_EQ(state.searchFilter(Titles{"MAXIMUM", "not in catalogue"}), Titles{"MAXIMUM"});
}

TEST(SearchTitles, ResultFromTheWorkerIsUsedOnlyForItsListAndQuery) {
    MainContentScreenState state(nullptr, "Movie", "", std::nullopt);
    apply(state, grouped({{"A", {{"Mad Max", {"1"}}, {"Alien", {"2"}}}}}));
    const auto* list = &state.searchList();
    // The preset text could not come from a real search, so it shows exactly when the preset is
    // used. It holds for this list's address together with this query.
    state.presetSearchResult(list, "max", {"from worker"});
    state._searchQuery = "other";
    EXPECT_EQ(state.searchFilter(*list), Titles{}) << "another query filters afresh";
    state._searchQuery = "max";
    // Equal content at another address does not count as the same list, and the preset stays
    // unused for the next call.
    EXPECT_EQ(state.searchFilter(Titles(*list)), Titles{"Mad Max"}) << "another list too";
    EXPECT_EQ(state.searchFilter(*list), Titles{"from worker"});
    EXPECT_EQ(state.searchFilter(*list), Titles{"Mad Max"}) << "handed over once";
    state.presetSearchResult(list, "max", {"stale"});
    // Regrouping drops the preset even though the query has not changed. The list is fetched anew
    // below, as the old pointer belongs to the earlier grouping.
    apply(state, grouped({{"A", {{"Mad Max", {"1"}}}}}));
    EXPECT_EQ(state.searchFilter(state.searchList()), Titles{"Mad Max"}) << "regrouped meanwhile";
}

TEST(SearchTitles, DebounceSettlesOnceOnTheLastText) {
    base::Debounce debounce;
    std::vector<std::string> settled;
    std::string field = "abc";
    // The field is read when the timer fires, not when the key is typed, so the last text is what
    // settles.
    auto typed = [&] { debounce.start(250, [&] { settled.push_back(field); }); };
    typed();
    GMainContext* context = g_main_context_default();
    const gint64 start = g_get_monotonic_time();
    // The clock counts microseconds, so this is 100 ms, well inside the 250 ms delay. Passing
    // FALSE keeps the loop from blocking past that time.
    while (g_get_monotonic_time() - start < 100 * 1000) {
        g_main_context_iteration(context, FALSE);
    }
    field = "abcd";
    typed();
    // TRUE sleeps until a source is ready, here the debounce timer. The 2000 ms limit is checked
    // between iterations.
    while (settled.empty() && g_get_monotonic_time() - start < 2000 * 1000) {
        g_main_context_iteration(context, TRUE);
    }
    EXPECT_EQ(settled, Titles{"abcd"});
    EXPECT_FALSE(debounce.pending());

    typed();
    debounce.cancel();
    const gint64 again = g_get_monotonic_time();
    // 300 ms is longer than the delay, so a timer that survived the cancel would have fired by
    // then.
    while (g_get_monotonic_time() - again < 300 * 1000) {
        g_main_context_iteration(context, FALSE);
    }
    EXPECT_EQ(settled.size(), 1u) << "a cancelled debounce never fires";
}

}  // namespace
}  // namespace valdora::browser
