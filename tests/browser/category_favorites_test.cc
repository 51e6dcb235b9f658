// Marking and unmarking every entry of a category as a favourite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/browser/browser_state.h"
#include "app/browser/favorites.h"
#include "tests/browser/state_fixture.h"

namespace valdora::browser {
namespace {

using fixture::apply;
using fixture::entry;
using fixture::grouped;

std::vector<std::string> urls(const std::vector<catalogue::ChannelRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) {
        out.emplace_back(r.get(catalogue::Field::Url));
    }
    return out;
}

TEST(CategoryFavorites, ToggleAddsMissingThenRemovesAll) {
    MainContentScreenState state(nullptr, "Movie", "", std::nullopt);
    apply(state, grouped({{"A", {{"a1", {"u1", "u2"}}, {"a2", {"u3"}}}}, {"B", {{"b1", {"u9"}}}}}));
    state._favorites = {entry("a1", "u2"), entry("other", "u7", "Live")};
    EXPECT_FALSE(state._isCategoryAllFavorited("A"));

    EXPECT_EQ(state._toggleCategoryFavorite("A"), CategoryFavoriteChange::Added);
    EXPECT_EQ(urls(state._favorites), (std::vector<std::string>{"u2", "u7", "u1", "u3"}));
    EXPECT_TRUE(state._isCategoryAllFavorited("A"));
    EXPECT_EQ(state._favTitles, (std::vector<std::string>{"a1", "a2"}));

    // A favourite of another mode sharing a url with the category goes too.
    state._favorites.push_back(entry("elsewhere", "u3", "Series"));
    EXPECT_EQ(state._toggleCategoryFavorite("A"), CategoryFavoriteChange::Removed);
    EXPECT_EQ(urls(state._favorites), (std::vector<std::string>{"u7"}));
    EXPECT_EQ(state._toggleCategoryFavorite("Missing"), CategoryFavoriteChange::None);
}

TEST(CategoryFavorites, EntriesWithoutUrlAreNeverFavourites) {
    MainContentScreenState state(nullptr, "Movie", "", std::nullopt);
    apply(state, grouped({{"A", {{"a1", {""}}}}}));
    EXPECT_FALSE(state._isCategoryAllFavorited("A"));
    EXPECT_EQ(state._toggleCategoryFavorite("A"), CategoryFavoriteChange::Added);
    EXPECT_TRUE(state._favorites.empty());
}

TEST(CategoryFavorites, LastFavouriteTitleGoneLeavesTheFavsRow) {
    MainContentScreenState state(nullptr, "Movie", "", std::nullopt);
    apply(state, grouped({{"A", {{"a1", {"u1"}}}}, {"B", {{"b1", {"u2"}}}}}));
    ASSERT_EQ(state._toggleCategoryFavorite("B"), CategoryFavoriteChange::Added);
    state._selectedCategory = "__favs__";
    state._filteredTitlesKey = "cached";
    ASSERT_EQ(state._toggleCategoryFavorite("B"), CategoryFavoriteChange::Removed);
    EXPECT_EQ(state._selectedCategory, "A");
    EXPECT_FALSE(state._showFavsCategory());
    EXPECT_FALSE(state._filteredTitlesKey.has_value());
}

TEST(CategoryFavorites, FavouriteTitlesOfTheModeThatStillExist) {
    MainContentScreenState state(nullptr, "Series", "", std::nullopt);
    apply(state, grouped({{"S", {{"Show", {"e1", "e2"}}}}}, "Series"));
    auto episode = catalogue::ChannelRecord{
        {"name", "Show S01E02"}, {"url", "e2"}, {"type", "Series"}, {"showTitle", "Show"}};
    state._favorites = {episode, episode.with({{"url", "e1"}}), entry("Gone", "g", "Series"),
                        entry("Show", "m", "Movie")};
    state._recomputeFavTitles();
    EXPECT_EQ(state._favTitles, std::vector<std::string>{"Show"});
}

TEST(CategoryFavorites, StoredListReadsBackAndBadTextIsRejected) {
    const std::vector<catalogue::ChannelRecord> list = {entry("a", "u1"), entry("b", "u2", "Live")};
    EXPECT_EQ(parseFavorites(favoritesJson(list)), list);
    for (const char* bad : {"nope", "{}", "[1]", "[{\"url\": 5}]"}) {
        EXPECT_THROW((void)parseFavorites(bad), std::exception) << bad;
    }
}

}  // namespace
}  // namespace valdora::browser
