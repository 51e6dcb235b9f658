// The middle pane's decision, the titles it shows (sort, search, titles without entries, memo)
// and the title index behind `_getEpisodesForTitle`.
#include "app/browser/middle_view.h"

#include <gtest/gtest.h>

#include "app/browser/middle_titles.h"

namespace valdora::browser {
namespace {

using catalogue::CategoryGroup;
using catalogue::ChannelRecord;
using catalogue::GroupedCatalogue;
using catalogue::TitleGroup;
using Entries = std::optional<std::vector<ChannelRecord>>;
using Titles = std::vector<std::string>;

ChannelRecord movie(std::string_view name) {
    return ChannelRecord{
        {"name", name}, {"type", "Movie"}, {"url", "http://h/" + std::string(name)}};
}

// A single series episode opens the entries panel; other types need at least two entries. An empty
// list counts like no opened title and leaves the grid or the live list.
TEST(MiddleViewTest, DecisionFollowsCategoryEntriesAndMode) {
    const ChannelRecord film = movie("A");
    const ChannelRecord episode{{"name", "S1E1"}, {"type", "Series"}};
    struct Case {
        std::string category;
        Entries entries;
        std::string mode;
        MiddleView expected;
    } cases[] = {
        {"__continue__", std::nullopt, "Movie", MiddleView::ContinueWatching},
        // Continue watching wins over an opened title.
        {"__continue__", Entries{{episode}}, "Series", MiddleView::ContinueWatching},
        {"Action", Entries{{episode}}, "Series", MiddleView::EntriesPanel},
        {"Action", Entries{{film, film}}, "Movie", MiddleView::EntriesPanel},
        {"News", Entries{{film, film}}, "Live", MiddleView::EntriesPanel},
        // One entry that is not a series keeps the grid (or the list).
        {"Action", Entries{{film}}, "Movie", MiddleView::PosterGrid},
        {"News", Entries{{film}}, "Live", MiddleView::LiveList},
        {"News", std::nullopt, "Live", MiddleView::LiveList},
        {"__favs__", std::nullopt, "Favs", MiddleView::PosterGrid},
        {"Action", Entries{std::vector<ChannelRecord>{}}, "Series", MiddleView::PosterGrid},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decideMiddleView(c.category, c.entries, c.mode), c.expected)
            << c.category << " / " << c.mode << " / "
            << (c.entries ? std::to_string(c.entries->size()) : "null");
    }
}

TEST(MiddleViewTest, SearchIsCaseBlindSubstringKeepingOrder) {
    // "İstanbul" is there for the dotted capital, which must match a plain "i" in the query. "The
    // ABC Show" has its match in the middle of the title.
    const Titles titles = {"The ABC Show", "zebra", "Abcissa", "İstanbul", "plain"};
    struct Case {
        std::string query;
        Titles expected;
    } cases[] = {
        {"", titles},
        {"abc", {"The ABC Show", "Abcissa"}},
        {"ABC", {"The ABC Show", "Abcissa"}},
        {"istanbul", {"İstanbul"}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filterTitlesBySearch(titles, c.query), c.expected) << c.query;
    }
}

// Seasons are compared as numbers but returned as their text: "2" comes before "10", which a text
// comparison would reverse. A missing season counts as 1, and so does an empty list. "special" is
// no number and still ranks below "2".
TEST(MiddleViewTest, FirstSeasonIsTheLowestByIntegerValue) {
    // Without a season the field is left out of the record, not set to an empty text.
    auto ep = [](std::optional<std::string_view> season) {
        return season ? ChannelRecord{{"name", "e"}, {"season", *season}}
                      : ChannelRecord{{"name", "e"}};
    };
    struct Case {
        std::vector<ChannelRecord> entries;
        std::string expected;
    } cases[] = {
        {{}, "1"},
        {{ep("2"), ep("10"), ep("3")}, "2"},
        {{ep("10"), ep(std::nullopt)}, "1"},
        {{ep("2"), ep("special")}, "special"},
        {{ep("3"), ep("2")}, "2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstSeasonOf(c.entries), c.expected);
    }
}

// "Heat" is in both categories with differently named entries, so the name of the entry found
// tells which category it came from.
GroupedCatalogue catalogueOf() {
    GroupedCatalogue grouped;
    grouped.categories.push_back(CategoryGroup{
        "Action", {TitleGroup{"Heat", {movie("Heat")}}, TitleGroup{"Ronin", {movie("Ronin")}}}});
    grouped.categories.push_back(CategoryGroup{
        "Crime", {TitleGroup{"Heat", {movie("Heat 2")}}, TitleGroup{"Fargo", {movie("Fargo")}}}});
    return grouped;
}

TEST(MiddleViewTest, EntriesComeFromTheChosenCategoryElseTheFirstHoldingTheTitle) {
    const GroupedCatalogue grouped = catalogueOf();
    TitleIndex index;
    index.use(grouped, 1);
    struct Case {
        std::string title;
        std::string category;
        std::string expectedName;  // empty: no entries
    } cases[] = {
        {"Heat", "Crime", "Heat 2"},  {"Heat", "Action", "Heat"}, {"Heat", "__all__", "Heat"},
        {"Fargo", "Action", "Fargo"}, {"Missing", "Action", ""},
    };
    for (const auto& c : cases) {
        // "Fargo" is not in Action and comes from Crime. "__all__" is no category of the
        // catalogue, so "Heat" comes from Action, the first that holds it. An unknown title gives
        // an empty list.
        const auto& entries = index.entriesFor(c.title, c.category);
        if (c.expectedName.empty()) {
            EXPECT_TRUE(entries.empty()) << c.title;
        } else {
            ASSERT_EQ(entries.size(), 1u) << c.title;
            EXPECT_EQ(entries.front().get("name"), c.expectedName)
                << c.title << " in " << c.category;
        }
    }
    // Positions of the categories in catalogue order, not their names.
    EXPECT_EQ(index.categoriesOf("Heat"), (std::vector<std::size_t>{0, 1}));
}

// The grid's titles: sorted, searched, titles without entries dropped, and recomputed only when
// the memo key, the handed-over titles or the catalogue change, or the memo was dropped.
TEST(MiddleViewTest, GridTitlesAreMemoisedUntilSomethingTheyDependOnChanges) {
    MiddleTitles titles;
    // Counts the sorts, to show that a memo hit skips the work and does not just return the same
    // titles.
    int sorts = 0;
    std::string query;
    // Kept outside the lambda, which returns a reference to it.
    Titles sorted;
    auto sortDescending = [&](const Titles& in) -> const Titles& {
        ++sorts;
        sorted = in;
        // Sorting through reverse iterators gives descending order. The comparison is by bytes, so
        // lower-case "beta" comes before "Gamma".
        std::sort(sorted.rbegin(), sorted.rend());
        return sorted;
    };
    auto search = [&](const Titles& in) { return filterTitlesBySearch(in, query); };
    auto hasEntries = [](const std::string& title) { return title != "Ghost"; };
    // The memo's key and titles belong to the caller, not to MiddleTitles, so the caller can drop
    // the memo by resetting the key.
    std::optional<std::string> key;
    Titles cache;
    Titles handed = {"Alpha", "Ghost", "beta", "Gamma"};

    auto run = [&](std::string_view q, std::string_view sort, std::uint64_t generation) {
        // `search` reads this variable, so it has to be set before the call and match the query in
        // the inputs.
        query = q;
        MiddleTitles::Inputs inputs{handed, "Action", query, sort, generation};
        return titles.gridTitles(inputs, sortDescending, search, hasEntries, key, cache);
    };

    EXPECT_EQ(run("", "za", 1), (Titles{"beta", "Gamma", "Alpha"}));
    EXPECT_EQ(run("", "za", 1), (Titles{"beta", "Gamma", "Alpha"}));
    // The second identical call was answered from the memo.
    EXPECT_EQ(titles.computeCount(), 1u);
    // "Alpha", "beta" and "Gamma" all contain an "a", so the result equals the first one. The
    // titles are still computed again, because the query is part of the key; "AM" makes it three.
    EXPECT_EQ(run("A", "za", 1), (Titles{"beta", "Gamma", "Alpha"}));
    EXPECT_EQ(run("AM", "za", 1), (Titles{"Gamma"}));
    EXPECT_EQ(titles.computeCount(), 3u);

    // A dropped memo (favourite toggle, sort change) computes again with the same key.
    key.reset();
    run("AM", "za", 1);
    EXPECT_EQ(titles.computeCount(), 4u);
    // A regrouping with the same category, search and sort.
    run("AM", "za", 2);
    EXPECT_EQ(titles.computeCount(), 5u);
    // Other titles handed over under the same key (a refreshed recommendation list).
    handed.push_back("Gamma Ray");
    // The key and the generation are unchanged here, so only a comparison of the handed-over
    // titles can notice the new one. In descending order the longer "Gamma Ray" precedes "Gamma".
    EXPECT_EQ(run("AM", "za", 2), (Titles{"Gamma Ray", "Gamma"}));
    EXPECT_EQ(titles.computeCount(), 6u);
    // One sort for each of the six computations, none for the repeated call.
    EXPECT_EQ(sorts, 6);
}

TEST(MiddleViewTest, LiveTitlesKeepTitlesWithoutEntries) {
    MiddleTitles titles;
    const Titles handed = {"B News", "A Sports", "C Kids"};
    MiddleTitles::Inputs inputs{handed, "TV", "s", "az", 1};
    Titles sorted;
    auto sortAscending = [&](const Titles& in) -> const Titles& {
        sorted = in;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    auto search = [](const Titles& in) { return filterTitlesBySearch(in, "s"); };
    // Unlike gridTitles, this takes no check for entries, so nothing is dropped for lacking them.
    // All three names contain an "s" and pass the search.
    EXPECT_EQ(titles.liveTitles(inputs, sortAscending, search),
              (Titles{"A Sports", "B News", "C Kids"}));
    titles.liveTitles(inputs, sortAscending, search);
    // The second call has the same inputs and is answered from the memo.
    EXPECT_EQ(titles.computeCount(), 1u);
}

}  // namespace
}  // namespace valdora::browser
