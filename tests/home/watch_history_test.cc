/*
 * Checks how the stored watch history text becomes entries, how an entry's address is read, and
 * how the list is loaded from and cleared in the settings store. The parsing tests work on literal
 * texts alone, while the last one goes through the process-wide store and therefore removes the
 * history key first.
 */
#include "app/home/watch_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/stored_url.h"
#include "platform/settings_store.h"

namespace valdora::home {
namespace {

// One element that is not an object spoils the whole list: "[{"a":1}, 5]" gives no value, not a
// list with the one good entry.
TEST(WatchHistory, StoredTextsThatAreNotAListOfObjectsGiveNothing) {
    const std::vector<std::string> texts = {
        "",       "not json",    "{\"url\":\"x\"}", "42",
        "\"[]\"", "[{\"a\":1},", "[{\"a\":1}, 5]",  "[[\"url\", \"x\"]]",
        "[null]",
    };
    for (const std::string& text : texts) {
        EXPECT_FALSE(parseWatchHistory(text).has_value()) << text;
    }
}

TEST(WatchHistory, EntriesKeepTheirOrderAndValuesBecomeText) {
    auto entries = parseWatchHistory(
        R"([{"name":"Movie A","url":"enc://x","type":"Movie","urlHash":123,"watched":true,)"
        R"("ratio":0.5,"extra":null},{"name":"Channel","type":"Live","logo":null},{}])");
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 3u);
    const WatchHistoryEntry& first = (*entries)[0];
    // Members keep their order in the text. The number 123 and the boolean true turn into "123"
    // and "true", and the null member is left out, so seven members give six pairs.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"name", "Movie A"}, {"url", "enc://x"},  {"type", "Movie"},
        {"urlHash", "123"},  {"watched", "true"}, {"ratio", "0.5"},
    };
    EXPECT_EQ(first.members, expected);
    EXPECT_EQ((*entries)[1].get("name"), "Channel");
    EXPECT_FALSE((*entries)[1].find("logo").has_value());
    // get() returns empty text for an absent member, so only find() can tell absent from empty.
    EXPECT_EQ((*entries)[1].get("logo"), "");
    EXPECT_TRUE((*entries)[2].members.empty());
    EXPECT_TRUE(parseWatchHistory("[]")->empty());
}

TEST(WatchHistory, EntryAddressesAreUnscrambled) {
    const std::string plain = "http://127.0.0.1:1/movie/u/p/7.mp4";
    struct Case {
        std::string stored;
        std::string expected;
    };
    // An encoded address and a plain one must both give the plain address; an entry without one
    // gives empty text.
    const std::vector<Case> cases = {
        {R"([{"url":")" + base::_encodeStreamUrl(plain) + R"("}])", plain},
        {R"([{"url":")" + plain + R"("}])", plain},
        {R"([{"name":"no address"}])", ""},
    };
    for (const Case& c : cases) {
        auto entries = parseWatchHistory(c.stored);
        ASSERT_TRUE(entries.has_value()) << c.stored;
        EXPECT_EQ(watchHistoryUrl(entries->front()), c.expected) << c.stored;
    }
}

TEST(WatchHistory, LoadReadsTheStoreAndClearLeavesTheResumePositions) {
    auto& store = platform::settings();
    store.remove(kWatchHistoryKey);
    // A missing key is an empty history, which is a value; stored text that cannot be read gives
    // no value, as checked at the end.
    auto missing = _loadWatchHistory();
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->empty());

    ASSERT_TRUE(store.setString(kWatchHistoryKey, R"([{"name":"A","urlHash":"55"}])"));
    // These keys carry the entry's urlHash, 55, yet clearing the history must leave them alone.
    ASSERT_TRUE(store.setInt("pos_55", 1234));
    ASSERT_TRUE(store.setInt("pos_55_dur", 5400));
    auto loaded = _loadWatchHistory();
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->size(), 1u);
    EXPECT_EQ(loaded->front().get("name"), "A");

    EXPECT_TRUE(clearWatchHistory());
    EXPECT_FALSE(store.contains(kWatchHistoryKey));
    EXPECT_EQ(store.getInt("pos_55"), 1234);
    EXPECT_EQ(store.getInt("pos_55_dur"), 5400);
    EXPECT_TRUE(_loadWatchHistory()->empty());

    ASSERT_TRUE(store.setString(kWatchHistoryKey, "{broken"));
    EXPECT_FALSE(_loadWatchHistory().has_value());
}

}  // namespace
}  // namespace valdora::home
