// Likes and dislikes: the thumb toggle, ratings kept across modes, and the engine's request.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/browser/vod_ratings.h"
#include "platform/settings_store.h"
#include "tests/browser/state_fixture.h"
#include "tests/support/test_env.h"

namespace valdora::browser {
namespace {

// Returns the raw stored text, so the tests see the order of the ratings too; "<missing>" tells an
// absent setting from an empty one.
std::string stored(const platform::SettingsStore& store) {
    return store.getString(kVodRatingsKey).value_or("<missing>");
}

// Each step works on what the one before left. A first press adds the title at the end, the other
// thumb changes the value in place, so Matrix stays ahead of Alien, and the same thumb again
// removes the title. Removing the last one leaves {} stored, not an absent setting.
TEST(VodRatings, ThumbButtonsToggleAndReplace) {
    auto store = platform::SettingsStore::open(testing::makeTempDir("rate") + "/settings.db");
    VodRatings ratings;
    struct Step {
        const char* title;
        std::string_view value;
        const char* expected;
    } steps[] = {
        {"Matrix", kLike, R"({"Matrix":"like"})"},
        {"Alien", kDislike, R"({"Matrix":"like","Alien":"dislike"})"},
        {"Matrix", kDislike, R"({"Matrix":"dislike","Alien":"dislike"})"},
        {"Matrix", kDislike, R"({"Alien":"dislike"})"},
        {"Alien", kLike, R"({"Alien":"like"})"},
        {"Alien", kLike, R"({})"},
    };
    for (const auto& step : steps) {
        toggleVodRating(*store, ratings, step.title, step.value);
        EXPECT_EQ(stored(*store), step.expected) << step.title << " " << step.value;
    }
    EXPECT_TRUE(ratings.empty());
}

// A screen that never read the ratings (the favourites mode) must not wipe those of others.
TEST(VodRatings, AToggleKeepsTheRatingsStoredElsewhere) {
    auto store = platform::SettingsStore::open(testing::makeTempDir("rate") + "/settings.db");
    store->setString(kVodRatingsKey, R"({"Series Show":"like","Old":"dislike"})");
    VodRatings unread;
    // The toggle starts from the stored ratings and not from the empty map passed in, and fills
    // that map with the merged result: two stored plus Film makes three.
    toggleVodRating(*store, unread, "Film", kLike);
    EXPECT_EQ(stored(*store), R"({"Series Show":"like","Old":"dislike","Film":"like"})");
    EXPECT_EQ(unread.size(), 3u);
}

TEST(VodRatings, UnreadableRatingsCountAsNoneAndAreReplacedByTheNextChange) {
    auto store = platform::SettingsStore::open(testing::makeTempDir("rate") + "/settings.db");
    for (const char* text : {"not json", "[1,2]", "\"like\""}) {
        EXPECT_TRUE(parseVodRatings(text).empty()) << text;
    }
    EXPECT_TRUE(readVodRatings(*store).empty());
    store->setString(kVodRatingsKey, "{broken");
    VodRatings ratings = readVodRatings(*store);
    EXPECT_TRUE(ratings.empty());
    // With nothing readable to keep, the broken text gives way to the new rating.
    toggleVodRating(*store, ratings, "A", kLike);
    EXPECT_EQ(stored(*store), R"({"A":"like"})");
    // A value that is no string is kept as text and doesn't spoil the whole map.
    EXPECT_EQ(parseVodRatings(R"({"n":5})").at("n"), "5");
}

TEST(VodRatings, OnlyLikesAskForRecommendations) {
    EXPECT_FALSE(hasLike({}));
    EXPECT_FALSE(hasLike({{"A", "dislike"}}));
    EXPECT_TRUE(hasLike({{"A", "dislike"}, {"B", "like"}}));
}

// Entries are left out, so stream addresses don't reach the engine, and z stays before a: ratings
// go in the order given, not sorted.
TEST(VodRatings, TheEngineGetsNamesOnlyAndTheRatingsInOrder) {
    const auto grouped = fixture::grouped(
        {{"Action", {{"a1", {"u1", "u2"}}, {"a2", {"u3"}}}}, {"Drama", {{"d1", {"u4"}}}}});
    const auto request = recommendationRequest(grouped, {{"z", "like"}, {"a", "dislike"}});
    ASSERT_EQ(request.groupedChannels.categories.size(), 2u);
    EXPECT_EQ(request.groupedChannels.categories[0].name, "Action");
    ASSERT_EQ(request.groupedChannels.categories[0].titles.size(), 2u);
    EXPECT_EQ(request.groupedChannels.categories[0].titles[1].title, "a2");
    EXPECT_TRUE(request.groupedChannels.categories[0].titles[0].entries.empty());
    ASSERT_EQ(request.ratings.size(), 2u);
    EXPECT_EQ(request.ratings[0].first, "z");
}

}  // namespace
}  // namespace valdora::browser
