// The favourites and the start channel as the player stores them.
#include "app/player/player_marks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/catalogue/favorites.h"
#include "tests/support/test_env.h"

namespace valdora::player {
namespace {

using catalogue::ChannelRecord;

// Runs the favourite and start-channel toggles against a real settings store and then reads the
// stored keys back. The fixture is built anew for each test and opens its store before the test
// body starts. Favourites live under one key as a JSON array, which a toggle reads, changes and
// writes back; the start channel is a pair of keys plus a copy of the URL held by the caller.
// Results are checked both in the returned outcome and in the stored text.
class PlayerMarks : public ::testing::Test {
protected:
    std::unique_ptr<platform::SettingsStore> store =
        platform::SettingsStore::open(testing::makeTempDir("marks") + "/settings.db");

    std::string stored() const { return store->getString("iptv_favorites").value_or("<none>"); }
};

TEST_F(PlayerMarks, AFavouriteIsAppendedWholeAndRemovedByItsUrl) {
    ASSERT_TRUE(store->setString("iptv_favorites",
                                 R"([{"name":"A","url":"http://a"},{"name":"A2","url":"http://b"},)"
                                 R"({"name":"A3","url":"http://b"}])"));
    const ChannelRecord entry{
        {"name", "Film"}, {"url", "http://c"}, {"type", "Movie"}, {"season", "2"}};
    FavoriteToggleResult added = toggleFavorite(*store, entry);
    EXPECT_EQ(added.outcome, FavoriteToggle::Added);
    // The comparison is of raw text, so it also fixes the order of the entries and of their
    // fields. The extra "season" field must survive.
    EXPECT_EQ(stored(), R"([{"name":"A","url":"http://a"},{"name":"A2","url":"http://b"},)"
                        R"({"name":"A3","url":"http://b"},)"
                        R"({"name":"Film","url":"http://c","type":"Movie","season":"2"}])");
    EXPECT_TRUE(isFavorite(added.favorites, entry));

    FavoriteToggleResult removed = toggleFavorite(*store, ChannelRecord{{"url", "http://b"}});
    EXPECT_EQ(removed.outcome, FavoriteToggle::Removed);
    EXPECT_EQ(stored(), R"([{"name":"A","url":"http://a"},)"
                        R"({"name":"Film","url":"http://c","type":"Movie","season":"2"}])");
}

TEST_F(PlayerMarks, TheToggleReadsTheListWrittenElsewhereSinceTheScreenOpened) {
    const ChannelRecord entry{{"name", "Film"}, {"url", "http://c"}};
    ASSERT_EQ(toggleFavorite(*store, entry).outcome, FavoriteToggle::Added);
    // The content browser adds one meanwhile.
    std::vector<ChannelRecord> now;
    ASSERT_EQ(catalogue::readFavorites(*store, now), catalogue::FavoritesLoad::Loaded);
    now.push_back(ChannelRecord{{"name", "Other"}, {"url", "http://o"}});
    ASSERT_TRUE(catalogue::writeFavorites(*store, now));
    // The toggle has to work from the list as stored now. One that wrote back the list from the
    // first call would lose "Other".
    FavoriteToggleResult removed = toggleFavorite(*store, entry);
    EXPECT_EQ(removed.outcome, FavoriteToggle::Removed);
    EXPECT_EQ(stored(), R"([{"name":"Other","url":"http://o"}])");
}

TEST_F(PlayerMarks, AnUnreadableListAndAnEntryWithoutUrlAreLeftAlone) {
    // The first text is not JSON at all, the second is valid JSON but an object instead of an
    // array, and the third is a good list met by an entry without a URL.
    struct Case {
        const char* storedText;
        ChannelRecord entry;
        FavoriteToggle outcome;
    } cases[] = {
        {"{not json", ChannelRecord{{"url", "http://c"}}, FavoriteToggle::Unreadable},
        {R"({"url":"http://c"})", ChannelRecord{{"url", "http://c"}}, FavoriteToggle::Unreadable},
        {R"([{"url":"http://a"}])", ChannelRecord{{"name", "No address"}}, FavoriteToggle::NoUrl},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store->setString("iptv_favorites", c.storedText));
        EXPECT_EQ(toggleFavorite(*store, c.entry).outcome, c.outcome) << c.storedText;
        // A refused toggle must not replace the text with a fresh list, since that would destroy
        // whatever the user had stored.
        EXPECT_EQ(stored(), c.storedText);
    }
    // A missing key, unlike an unreadable one, counts as an empty list, so the first favourite can
    // be added.
    store->remove("iptv_favorites");
    EXPECT_EQ(toggleFavorite(*store, ChannelRecord{{"url", "http://n"}}).outcome,
              FavoriteToggle::Added);
    EXPECT_EQ(stored(), R"([{"url":"http://n"}])");
    // Two records without a URL are not a match, even though their missing URLs are equal.
    EXPECT_FALSE(isFavorite({ChannelRecord{{"name", "x"}}}, ChannelRecord{{"name", "y"}}));
}

TEST_F(PlayerMarks, TheStartChannelKeysAreWrittenAndRemovedTogether) {
    // This copy of the stored URL is passed to each toggle, which updates it along with the store.
    // The later checks rely on that: isStartChannel() is asked about the copy and takes no store.
    std::optional<std::string> start = storedStartChannelUrl(*store);
    EXPECT_FALSE(start);
    const ChannelRecord a{{"name", "News One"}, {"url", "http://a"}, {"type", "Live"}};
    const ChannelRecord b{{"url", "http://b"}, {"type", "Live"}};
    EXPECT_EQ(toggleStartChannel(*store, start, false, a), StartChannelToggle::Set);
    EXPECT_EQ(store->getString("start_channel_url"), "http://a");
    EXPECT_EQ(store->getString("start_channel_name"), "News One");
    EXPECT_TRUE(isStartChannel(start, false, a));
    // The same URL no longer counts once the flag is true.
    EXPECT_FALSE(isStartChannel(start, true, a));

    // Another channel replaces it; its missing name is stored as the empty text.
    EXPECT_EQ(toggleStartChannel(*store, start, false, b), StartChannelToggle::Set);
    EXPECT_EQ(store->getString("start_channel_url"), "http://b");
    // An absent key would fail here, because an empty optional does not equal "".
    EXPECT_EQ(store->getString("start_channel_name"), "");
    EXPECT_EQ(toggleStartChannel(*store, start, false, b), StartChannelToggle::Removed);
    EXPECT_FALSE(store->contains("start_channel_url"));
    EXPECT_FALSE(store->contains("start_channel_name"));
    EXPECT_FALSE(start);

    EXPECT_EQ(toggleStartChannel(*store, start, false, ChannelRecord{{"name", "x"}}),
              StartChannelToggle::Unchanged);
    // With the flag true even an entry that has a URL is refused, and nothing is written.
    EXPECT_EQ(toggleStartChannel(*store, start, true, a), StartChannelToggle::Unchanged);
    EXPECT_FALSE(store->contains("start_channel_url"));
}

}  // namespace
}  // namespace valdora::player
