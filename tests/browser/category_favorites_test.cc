// Marking and unmarking every entry of a category as a favourite.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/browser/browser_state.h"
#include "app/catalogue/favorites.h"
#include "platform/settings_store.h"
#include "tests/browser/state_fixture.h"
#include "tests/support/test_env.h"

namespace valdora::browser {
namespace {

using catalogue::FavoritesLoad;
using catalogue::kFavoritesKey;
using catalogue::ParsedFavorites;
using catalogue::parseFavorites;
using catalogue::readFavorites;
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

TEST(CategoryFavorites, StoredListReadsBackLenientlyAndBadTextIsRejected) {
    const std::vector<catalogue::ChannelRecord> list = {entry("a", "u1"), entry("b", "u2", "Live")};
    EXPECT_EQ(parseFavorites(favoritesJson(list)).entries, list);
    struct Case {
        const char* text;
        std::vector<catalogue::ChannelRecord> entries;
        std::size_t skipped;
    } cases[] = {
        {"[1]", {}, 1},
        {R"([{"url": 5}])", {{{"url", "5"}}}, 0},
        {R"([{"url": "u", "n": 1.5, "live": true, "logo": null}])",
         {{{"url", "u"}, {"n", "1.5"}, {"live", "true"}}},
         0},
        {R"(["x", {"url": "u1"}, [1], null, {"url": "u2"}])",
         {{{"url", "u1"}}, {{"url", "u2"}}},
         3},
    };
    for (const auto& c : cases) {
        const ParsedFavorites parsed = parseFavorites(c.text);
        EXPECT_EQ(parsed.entries, c.entries) << c.text;
        EXPECT_EQ(parsed.skipped, c.skipped) << c.text;
    }
    for (const char* bad : {"nope", "{}", "\"text\"", "[{\"url\": \"http://u:secret@h/1"}) {
        EXPECT_THROW((void)parseFavorites(bad), std::runtime_error) << bad;
    }
}

// A stored list that cannot be read is left in place, and its text never reaches the log.
TEST(CategoryFavorites, AnUnreadableStoredListIsKeptAndNotQuoted) {
    platform::useSettingsStore(
        platform::SettingsStore::open(testing::makeTempDir("favs") + "/settings.db"));
    auto& store = platform::settings();
    struct Case {
        const char* stored;
        FavoritesLoad load;
        std::size_t entries;
        const char* logged;
    } cases[] = {
        {"[{\"url\": \"http://joe:secret@h/1.ts", FavoritesLoad::Unreadable, 1,
         "[Favori] Favori yükleme hatası: favourites are not JSON (error at byte 35)\n"},
        {"{\"url\": \"http://joe:secret@h/1.ts\"}", FavoritesLoad::Unreadable, 1,
         "[Favori] Favori yükleme hatası: favourites are not a list\n"},
        {"[1, {\"url\": \"u\"}]", FavoritesLoad::Loaded, 1,
         "[Favori] Favori yükleme hatası: 1 favourites are not objects, skipped\n"},
        {nullptr, FavoritesLoad::Missing, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        if (c.stored) {
            store.setString(kFavoritesKey, c.stored);
        } else {
            store.remove(kFavoritesKey);
        }
        std::vector<catalogue::ChannelRecord> favorites = {entry("kept", "k")};
        std::optional<FavoritesLoad> load;
        const std::string log =
            testing::capturedStderr([&] { load = readFavorites(store, favorites); });
        EXPECT_EQ(load, c.load);
        EXPECT_EQ(favorites.size(), c.entries);
        EXPECT_EQ(log, c.logged);
        EXPECT_EQ(store.getString(kFavoritesKey).has_value(), c.stored != nullptr);
    }
}

}  // namespace
}  // namespace valdora::browser
