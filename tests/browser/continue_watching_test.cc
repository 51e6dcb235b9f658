// Listing, playing and removing partly watched entries from the stored history.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/base/stored_url.h"
#include "app/browser/continue_watching.h"
#include "app/home/watch_history.h"
#include "platform/settings_store.h"
#include "tests/support/test_env.h"

namespace valdora::browser {
namespace {

using Json = nlohmann::ordered_json;

std::string hashOf(const std::string& url) {
    return std::to_string(base::urlHashCode(url));
}

// A history element as the player writes it: the url scrambled, its hash beside it.
Json stored(const std::string& name, const std::string& url, const std::string& type,
            bool withHash = true) {
    Json e = Json::object();
    e["url"] = base::_encodeStreamUrl(url);
    if (withHash) {
        e["urlHash"] = hashOf(url);
    }
    e["name"] = name;
    e["type"] = type;
    return e;
}

class ContinueWatchingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_store = platform::SettingsStore::open(testing::makeTempDir("cw") + "/settings.db");
    }
    void history(const Json& list) { m_store->setString("watch_history", list.dump()); }
    void position(const std::string& url, std::int64_t pos, std::int64_t dur = 0) {
        m_store->setInt("pos_" + hashOf(url), pos);
        if (dur > 0) {
            m_store->setInt("pos_" + hashOf(url) + "_dur", dur);
        }
    }
    std::vector<std::string> listed(const std::string& mode) {
        std::vector<std::string> names;
        for (const auto& item : _loadContinueWatching(*m_store, mode)) {
            names.emplace_back(continueWatchingValue(item, "name"));
        }
        return names;
    }
    std::unique_ptr<platform::SettingsStore> m_store;
};

TEST_F(ContinueWatchingTest, ListsTheModesEntriesFromThirtySecondsNewestFirst) {
    Json list = Json::array();
    list.push_back(stored("Episode", "http://h/s/1.mkv", "Series"));
    list.push_back(stored("At 29", "http://h/m/29.mp4", "Movie"));
    list.push_back(stored("At 30", "http://h/m/30.mp4", "Movie"));
    list.push_back(stored("No hash", "http://h/m/nohash.mp4", "Movie", false));
    list.push_back(stored("No position", "http://h/m/none.mp4", "Movie"));
    list.push_back(stored("Empty url", "", "Movie"));
    list.push_back(Json("not an object"));
    history(list);
    position("http://h/s/1.mkv", 100);
    position("http://h/m/29.mp4", 29);
    position("http://h/m/30.mp4", 30, 120);
    position("http://h/m/nohash.mp4", 45);

    EXPECT_EQ(listed("Movie"), (std::vector<std::string>{"At 30", "No hash"}));
    EXPECT_EQ(listed("Series"), (std::vector<std::string>{"Episode"}));
    EXPECT_TRUE(listed("Live").empty());

    const auto items = _loadContinueWatching(*m_store, "Movie");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(continueWatchingValue(items[0], "url"), "http://h/m/30.mp4");
    EXPECT_EQ(items[0].position, 30);
    EXPECT_EQ(items[0].duration, 120);
    EXPECT_DOUBLE_EQ(continueWatchingProgress(items[0]), 0.25);
    // No stored duration: an empty bar.
    EXPECT_EQ(items[1].duration, 0);
    EXPECT_DOUBLE_EQ(continueWatchingProgress(items[1]), 0.0);
}

TEST_F(ContinueWatchingTest, AtMostTenAndUnreadableHistoryListsNothing) {
    Json list = Json::array();
    for (int i = 0; i < 12; ++i) {
        const std::string url = "http://h/m/" + std::to_string(i) + ".mp4";
        list.push_back(stored("M" + std::to_string(i), url, "Movie"));
        position(url, 60);
    }
    history(list);
    const auto names = listed("Movie");
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "M0");
    EXPECT_EQ(names.back(), "M9");

    for (const char* text : {"not json", "{\"a\":1}", "\"text\""}) {
        m_store->setString("watch_history", text);
        EXPECT_TRUE(listed("Movie").empty()) << text;
    }
}

TEST_F(ContinueWatchingTest, TitleAndProgressRules) {
    ContinueWatchingItem item;
    item.members = {{"name", "Name"}, {"showTitle", ""}};
    EXPECT_EQ(continueWatchingTitle(item), "Name");
    item.members.emplace_back("showTitle", "Show");
    item.members.erase(item.members.begin() + 1);
    EXPECT_EQ(continueWatchingTitle(item), "Show");
    item.position = 500;
    item.duration = 100;
    EXPECT_DOUBLE_EQ(continueWatchingProgress(item), 1.0);
}

TEST_F(ContinueWatchingTest, RemovalTakesEveryEntryOfTheUrlOrHashWithItsResumeKeys) {
    const std::string url = "http://h/m/gone.mp4";
    Json list = Json::array();
    list.push_back(stored("Gone", url, "Movie"));
    list.push_back(stored("Kept", "http://h/m/kept.mp4", "Movie"));
    // An older entry of the same stream under another type, and one known only by its hash.
    list.push_back(stored("Gone as series", url, "Series", false));
    Json byHash = Json::object();
    byHash["url"] = "garbled";
    byHash["urlHash"] = hashOf(url);
    list.push_back(byHash);
    list.push_back(Json(7));
    history(list);
    position(url, 80, 200);
    position("http://h/m/kept.mp4", 90);

    EXPECT_TRUE(_removeFromContinueWatching(*m_store, url));
    const Json left = Json::parse(*m_store->getString("watch_history"));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]["name"], "Kept");
    EXPECT_EQ(left[1], Json(7));
    EXPECT_FALSE(m_store->contains("pos_" + hashOf(url)));
    EXPECT_FALSE(m_store->contains("pos_" + hashOf(url) + "_dur"));
    EXPECT_TRUE(m_store->contains("pos_" + hashOf("http://h/m/kept.mp4")));

    m_store->setString("watch_history", "not json");
    EXPECT_TRUE(_removeFromContinueWatching(*m_store, url));
    EXPECT_EQ(*m_store->getString("watch_history"), "[]");
}

TEST_F(ContinueWatchingTest, ClearAllDropsEveryModesHistoryButOnlyListedPositions) {
    Json list = Json::array();
    list.push_back(stored("Movie", "http://h/m/1.mp4", "Movie"));
    list.push_back(stored("Episode", "http://h/s/1.mkv", "Series"));
    history(list);
    position("http://h/m/1.mp4", 40, 100);
    position("http://h/s/1.mkv", 50);

    _clearAllContinueWatching(*m_store, _loadContinueWatching(*m_store, "Movie"));
    EXPECT_FALSE(m_store->contains("watch_history"));
    EXPECT_FALSE(m_store->contains("pos_" + hashOf("http://h/m/1.mp4")));
    EXPECT_FALSE(m_store->contains("pos_" + hashOf("http://h/m/1.mp4") + "_dur"));
    EXPECT_TRUE(m_store->contains("pos_" + hashOf("http://h/s/1.mkv")));
}

TEST_F(ContinueWatchingTest, PlaysTheCatalogueRecordOrOneBuiltFromTheItem) {
    auto catalogue = std::make_shared<const std::vector<catalogue::ChannelRecord>>(
        std::vector<catalogue::ChannelRecord>{
            {{"name", "In catalogue"}, {"url", "http://h/m/1.mp4"}, {"logo", "http://h/l.png"}}});
    ContinueWatchingItem known;
    known.members = {{"url", "http://h/m/1.mp4"}, {"name", "Old name"}};
    EXPECT_EQ(continueWatchingRecord(catalogue, known).get("name"), "In catalogue");

    ContinueWatchingItem gone;
    gone.members = {
        {"url", "http://h/m/2.mp4"}, {"urlHash", "5"}, {"name", "Gone"}, {"type", "Movie"}};
    const catalogue::ChannelRecord built = continueWatchingRecord(catalogue, gone);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < built.size(); ++i) {
        keys.emplace_back(built.keyAt(i));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"url", "name", "showTitle", "episodeInfo", "logo",
                                              "type", "tvgName", "category"}));
    EXPECT_EQ(built.get("url"), "http://h/m/2.mp4");
    EXPECT_EQ(built.get("type"), "Movie");
}

}  // namespace
}  // namespace valdora::browser
