// Toggling one favourite: by url, never without one, and against the stored list as it is now.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/browser/browser_state.h"
#include "app/browser/favorite_toggle.h"
#include "app/catalogue/favorites.h"
#include "platform/settings_store.h"
#include "tests/browser/state_fixture.h"
#include "tests/support/test_env.h"

namespace valdora::browser {
namespace {

using catalogue::ChannelRecord;
using catalogue::FavoritesLoad;
using catalogue::kFavoritesKey;
using catalogue::readFavorites;
using catalogue::writeFavorites;
using fixture::entry;

std::vector<std::string> urls(const std::vector<ChannelRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) {
        out.emplace_back(r.get(catalogue::Field::Url));
    }
    return out;
}

TEST(FavoriteToggle, MarksThenUnmarksEveryRecordOfTheUrl) {
    std::vector<ChannelRecord> favorites = {entry("a", "u1"), entry("b", "u2")};
    EXPECT_EQ(toggleFavoriteIn(favorites, entry("c", "u3")), FavoriteToggle::Added);
    EXPECT_EQ(urls(favorites), (std::vector<std::string>{"u1", "u2", "u3"}));
    // Another record with the same url counts as the same favourite.
    favorites.push_back(entry("a again", "u1", "Live"));
    EXPECT_EQ(toggleFavoriteIn(favorites, entry("other name", "u1")), FavoriteToggle::Removed);
    EXPECT_EQ(urls(favorites), (std::vector<std::string>{"u2", "u3"}));
    EXPECT_TRUE(isFavoriteUrl(favorites, "u2"));
    EXPECT_FALSE(isFavoriteUrl(favorites, ""));
}

TEST(FavoriteToggle, AnEntryWithoutUrlChangesNothing) {
    auto store = platform::SettingsStore::open(testing::makeTempDir("fav") + "/settings.db");
    store->setString(kFavoritesKey, R"([{"name":"x","url":""}])");
    std::vector<ChannelRecord> favorites;
    EXPECT_EQ(toggleFavoriteIn(favorites, entry("no url", "")), FavoriteToggle::Ignored);
    EXPECT_TRUE(favorites.empty());
    EXPECT_EQ(toggleStoredFavorite(*store, favorites, entry("no url", "")),
              FavoriteToggle::Ignored);
    EXPECT_EQ(*store->getString(kFavoritesKey), R"([{"name":"x","url":""}])");
}

TEST(FavoriteToggle, StoredToggleKeepsWhatThePlayerWroteMeanwhile) {
    auto store = platform::SettingsStore::open(testing::makeTempDir("fav") + "/settings.db");
    // The browser's copy from when it opened, then the player adds one and removes one.
    std::vector<ChannelRecord> favorites = {entry("old", "u1"), entry("removed", "u2")};
    writeFavorites(*store, {entry("old", "u1"), entry("player", "p1", "Live")});

    EXPECT_EQ(toggleStoredFavorite(*store, favorites, entry("new", "u3")), FavoriteToggle::Added);
    EXPECT_EQ(urls(favorites), (std::vector<std::string>{"u1", "p1", "u3"}));
    std::vector<ChannelRecord> stored;
    ASSERT_EQ(readFavorites(*store, stored), FavoritesLoad::Loaded);
    EXPECT_EQ(urls(stored), urls(favorites));

    EXPECT_EQ(toggleStoredFavorite(*store, favorites, entry("player", "p1")),
              FavoriteToggle::Removed);
    ASSERT_EQ(readFavorites(*store, stored), FavoritesLoad::Loaded);
    EXPECT_EQ(urls(stored), (std::vector<std::string>{"u1", "u3"}));

    // No stored list: the toggle starts from none, not from the screen's old copy.
    store->remove(kFavoritesKey);
    EXPECT_EQ(toggleStoredFavorite(*store, favorites, entry("first", "f1")), FavoriteToggle::Added);
    EXPECT_EQ(urls(favorites), (std::vector<std::string>{"f1"}));
}

TEST(FavoriteToggle, AnUnreadableStoredListIsNeverOverwritten) {
    auto store = platform::SettingsStore::open(testing::makeTempDir("fav") + "/settings.db");
    store->setString(kFavoritesKey, "[{broken");
    std::vector<ChannelRecord> favorites = {entry("copy", "u1")};
    FavoriteToggle change = FavoriteToggle::Added;
    (void)testing::capturedStderr(
        [&] { change = toggleStoredFavorite(*store, favorites, entry("new", "u2")); });
    EXPECT_EQ(change, FavoriteToggle::Unreadable);
    EXPECT_EQ(*store->getString(kFavoritesKey), "[{broken");
    EXPECT_EQ(urls(favorites), (std::vector<std::string>{"u1"}));
}

TEST(FavoriteToggle, FavsRowFollowsTheToggle) {
    MainContentScreenState state(nullptr, "Movie", "", std::nullopt);
    fixture::apply(state, fixture::grouped({{"A", {{"a1", {"u1"}}}}, {"B", {{"b1", {"u2"}}}}}));
    ASSERT_EQ(toggleFavoriteIn(state._favorites, entry("b1", "u2")), FavoriteToggle::Added);
    state._afterFavoriteToggle();
    EXPECT_EQ(state._favTitles, (std::vector<std::string>{"b1"}));
    state._selectedCategory = "__favs__";
    state._filteredTitlesKey = "cached";
    ASSERT_EQ(toggleFavoriteIn(state._favorites, entry("b1", "u2")), FavoriteToggle::Removed);
    state._afterFavoriteToggle();
    EXPECT_TRUE(state._favTitles.empty());
    EXPECT_EQ(state._selectedCategory, "A");
    EXPECT_FALSE(state._filteredTitlesKey.has_value());
}

}  // namespace
}  // namespace valdora::browser
