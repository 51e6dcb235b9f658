// Series episodes on demand: the records built from a panel answer, the episode cache and its
// hit rule, the placeholder rule, and the fetch against the fake panel.
#include "app/browser/series_episodes.h"
#include "app/catalogue/panel_account.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/settings_store.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::browser {
namespace {

using catalogue::ChannelRecord;
using Members = std::vector<std::pair<std::string, std::string>>;

// These credentials serve as text only: the tests that use them parse bodies held in memory or
// compare stored urls, and none of them opens a connection.
const catalogue::XtreamCredentials kPanel{"http://127.0.0.1:9", "viewer", "secret"};

// Walks the record by index, so a comparison checks the order of the keys as well as their values.
Members membersOf(const ChannelRecord& record) {
    Members out;
    for (std::size_t i = 0; i < record.size(); ++i) {
        out.emplace_back(record.keyAt(i), record.valueAt(i));
    }
    return out;
}

// Takes one key from every record, in list order, so that a whole answer can be compared in one
// expectation.
std::vector<std::string> field(const std::vector<ChannelRecord>& records, std::string_view key) {
    std::vector<std::string> out;
    for (const auto& r : records) {
        out.emplace_back(r.get(key));
    }
    return out;
}

// What the panel answer does not say about itself: the account for the urls, the show title that
// leads each name, and the logo and category copied into each record.
EpisodeSource atlas() {
    return EpisodeSource{kPanel, "Atlas", "http://img/cover.jpg", "Dramas"};
}

// Season "1" and episode 3 are padded to "S01E03" in the name, and the title follows after " - ".
// The season member keeps the unpadded "1", the text the season functions work with. The url is
// made of server, "series", user, password, then id and extension.
TEST(SeriesEpisodesTest, RecordHasItsKeysInOrder) {
    const auto records = episodesFromSeriesInfo(
        R"({"episodes":{"1":[{"id":"77","episode_num":3,"title":"Storm",
            "container_extension":"mkv"}]}})",
        atlas());
    // Stops the test here if the count is wrong, since records[0] is read below.
    ASSERT_EQ(records.size(), 1u);
    const std::string url = "http://127.0.0.1:9/series/viewer/secret/77.mkv";
    EXPECT_EQ(membersOf(records[0]), (Members{{"name", "Atlas S01E03 - Storm"},
                                              {"tvgName", "Atlas S01E03 - Storm"},
                                              {"url", url},
                                              {"logo", "http://img/cover.jpg"},
                                              {"category", "Dramas"},
                                              {"type", "Series"},
                                              {"season", "1"}}));
}

// A missing or null episode number becomes "E00", and a missing or null title drops the " - "
// part. Ids may be numbers or text, but an id with other characters than letters, digits, "_" and
// "-" in these cases loses its episode. A bad extension only falls back to mp4: ten characters
// pass, eleven do not, and "TS" keeps its case.
TEST(SeriesEpisodesTest, NamesUrlsAndSkipsFromAnswers) {
    // The names and url ends run in parallel, one of each per record expected, so a skipped
    // episode must be missing from both lists.
    struct Case {
        const char* what;
        const char* body;
        std::vector<std::string> names;
        std::vector<std::string> urlEnds;
    } cases[] = {
        {"seasons and episodes in answer order",
         R"({"episodes":{"2":[{"id":"3","episode_num":"1"},{"id":"4","episode_num":"2"}],
                          "1":[{"id":"1","episode_num":"1"},{"id":"2","episode_num":"2"}]}})",
         {"Atlas S02E01", "Atlas S02E02", "Atlas S01E01", "Atlas S01E02"},
         {"/3.mp4", "/4.mp4", "/1.mp4", "/2.mp4"}},
        {"no padding beyond two characters",
         R"({"episodes":{"10":[{"id":"9","episode_num":12,"title":"End"}]}})",
         {"Atlas S10E12 - End"},
         {"/9.mp4"}},
        {"null members count as absent",
         R"({"episodes":{"1":[{"id":5,"episode_num":null,"title":null,
                                "container_extension":null}]}})",
         {"Atlas S01E00"},
         {"/5.mp4"}},
        {"a null season is empty",
         R"({"episodes":{"1":null,"2":[{"id":"6"}]}})",
         {"Atlas S02E00"},
         {"/6.mp4"}},
        {"hostile ids skip the episode",
         R"({"episodes":{"1":[{"id":"../../etc"},{"id":"7?x=1"},{"id":"a b"},{"id":""},
                              {"title":"no id"},{"id":null},{"id":"ok_id-2"}]}})",
         {"Atlas S01E00"},
         {"/ok_id-2.mp4"}},
        {"hostile or odd extensions become mp4",
         R"({"episodes":{"1":[{"id":"1","container_extension":"mp4/../../x"},
                              {"id":"2","container_extension":"m3u8?a"},
                              {"id":"3","container_extension":""},
                              {"id":"4","container_extension":"abcdefghijk"},
                              {"id":"5","container_extension":"abcdefghij"},
                              {"id":"6","container_extension":"TS"}]}})",
         {"Atlas S01E00", "Atlas S01E00", "Atlas S01E00", "Atlas S01E00", "Atlas S01E00",
          "Atlas S01E00"},
         {"/1.mp4", "/2.mp4", "/3.mp4", "/4.mp4", "/5.abcdefghij", "/6.TS"}},
        {"episodes absent", R"({"info":{}})", {}, {}},
        {"episodes null", R"({"episodes":null})", {}, {}},
        {"episodes empty", R"({"episodes":{}})", {}, {}},
        {"UTF-8 titles stay as sent",
         R"({"episodes":{"1":[{"id":"1","title":"Şölen"}]}})",
         {"Atlas S01E00 - Şölen"},
         {"/1.mp4"}},
    };
    for (const auto& c : cases) {
        const auto records = episodesFromSeriesInfo(c.body, atlas());
        EXPECT_EQ(field(records, "name"), c.names) << c.what;
        std::vector<std::string> ends;
        // The fixed front of the url is checked apart from its end. The end is cut from the last
        // slash on and keeps that slash, so id 3 leaves "/3.mp4".
        for (const auto& url : field(records, "url")) {
            EXPECT_TRUE(url.starts_with("http://127.0.0.1:9/series/viewer/secret/")) << url;
            ends.push_back(url.substr(url.rfind('/')));
        }
        EXPECT_EQ(ends, c.urlEnds) << c.what;
    }
}

// A wrong shape at any of these levels throws, and one bad episode spoils the whole answer. Null
// is accepted for "episodes" or for a season, as the cases above show, but a null in place of an
// episode throws.
TEST(SeriesEpisodesTest, MalformedAnswersThrow) {
    for (const char* body : {"not json", "[1,2]", R"({"episodes":[{"id":"1"}]})",
                             R"({"episodes":"x"})", R"({"episodes":{"1":{"id":"1"}}})",
                             R"({"episodes":{"1":["x"]}})", R"({"episodes":{"1":[null]}})"}) {
        EXPECT_THROW((void)episodesFromSeriesInfo(body, atlas()), std::runtime_error) << body;
    }
}

// A title is resolved only if it holds exactly one record, marked with the text "true" and
// carrying a non-empty series id. The category and logo are handed on because the fetched episodes
// need them.
TEST(SeriesEpisodesTest, PlaceholderRule) {
    const ChannelRecord placeholder{{"name", "Atlas"},      {"url", ""},        {"logo", "L"},
                                    {"category", "C"},      {"type", "Series"}, {"seriesId", "12"},
                                    {"placeholder", "true"}};
    const auto resolved = placeholderToResolve({placeholder});
    // The optional is dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->seriesId, "12");
    EXPECT_EQ(resolved->category, "C");
    EXPECT_EQ(resolved->logo, "L");
    // The first four cases each break one condition. with() yields a changed copy of the const
    // placeholder, so every case starts from the record that resolved above.
    struct Case {
        const char* what;
        std::vector<ChannelRecord> entries;
    } unresolved[] = {
        {"no entries", {}},
        {"two records", {placeholder, placeholder}},
        {"not a placeholder", {placeholder.with({{"placeholder", "false"}})}},
        {"empty series id", {placeholder.with({{"seriesId", ""}})}},
        {"an episode", {ChannelRecord{{"name", "Atlas S01E01"}, {"url", "u"}}}},
    };
    for (const auto& c : unresolved) {
        EXPECT_FALSE(placeholderToResolve(c.entries)) << c.what;
    }
}

// put takes only a series id and records, so the account can be told only from the stored urls,
// which contain server, user and password. The user "view" is the beginning of "viewer", so the
// name has to match up to the slash that follows it.
TEST(SeriesEpisodesTest, CacheHitsOnlyForTheSamePanelAndCredentials) {
    SeriesEpisodeCache cache;
    cache.put("1", episodesFromSeriesInfo(R"({"episodes":{"1":[{"id":"5"}]}})", atlas()));
    // The series is in the cache, but a list without episodes must count as a miss, so that the
    // panel is asked again.
    cache.put("2", {});
    struct Case {
        const char* what;
        std::string id;
        catalogue::XtreamCredentials credentials;
        bool hit;
    } cases[] = {
        {"same panel", "1", kPanel, true},
        {"other server", "1", {"http://127.0.0.1:10", "viewer", "secret"}, false},
        {"other user", "1", {kPanel.server, "viewer2", "secret"}, false},
        {"user name that extends the cached one", "1", {kPanel.server, "view", "secret"}, false},
        {"other password", "1", {kPanel.server, "viewer", "other"}, false},
        {"empty list", "2", kPanel, false},
        {"unknown series", "3", kPanel, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cachedEpisodesFor(cache, c.id, c.credentials) != nullptr, c.hit) << c.what;
    }
}

TEST(SeriesEpisodesTest, CacheCodecKeepsOrderAndStoresAtMost500) {
    SeriesEpisodeCache cache;
    // The ids run from s0 to s500, which is one more than the 500 that may be stored.
    for (int i = 0; i < 501; ++i) {
        cache.put("s" + std::to_string(i),
                  {ChannelRecord{{"name", "n" + std::to_string(i)}, {"url", "u"}}});
    }
    cache.put("s3", {ChannelRecord{{"name", "again"}}});  // keeps its place
    // The limit is checked on what comes back from the encoded text. The series put last, s500, is
    // the one left out, while the first 500 keep their order and a second put under "s3" replaces
    // its records.
    const SeriesEpisodeCache decoded = decodeSeriesEpisodeCache(encodeSeriesEpisodeCache(cache));
    ASSERT_EQ(decoded.size(), 500u);
    EXPECT_EQ(decoded.entries()[0].first, "s0");
    EXPECT_EQ(decoded.entries()[3].first, "s3");
    EXPECT_EQ(field(decoded.entries()[3].second, "name"), std::vector<std::string>{"again"});
    EXPECT_EQ(decoded.entries()[499].first, "s499");
    EXPECT_EQ(decoded.find("s500"), nullptr);
    // Compares whole members, since the order of keys inside a record must survive the round trip
    // too.
    EXPECT_EQ(membersOf(decoded.find("s7")->front()), (Members{{"name", "n7"}, {"url", "u"}}));

    // Text that cannot be read gives an empty cache and no exception. One wrong value discards
    // everything: in the last case series "1" is well formed, yet it goes together with the bad
    // "2".
    for (const char* bad : {"", "x", "[]", R"({"1":{}})", R"({"1":[1]})", R"({"1":[{"name":1}]})",
                            R"({"1":[{"name":null}]})", R"({"1":[{"name":"a"}],"2":"x"})"}) {
        EXPECT_TRUE(decodeSeriesEpisodeCache(bad).empty()) << bad;
    }
    // An empty list is valid in stored text and its series is kept, although it does not count as
    // a hit.
    EXPECT_EQ(decodeSeriesEpisodeCache(R"({"9":[]})").size(), 1u);
}

// "Atlas" stands in both categories, so the title alone does not identify the group. Only the one
// in "B" may change, and an unknown category or title yields false.
TEST(SeriesEpisodesTest, ReplacesOnlyTheTitleOfItsCategory) {
    catalogue::GroupedCatalogue grouped;
    const ChannelRecord placeholder{{"name", "Atlas"}, {"placeholder", "true"}};
    grouped.categories = {{"A", {{"Atlas", {placeholder}}}}, {"B", {{"Atlas", {placeholder}}}}};
    const ChannelRecord episode{{"name", "Atlas S01E01"}};
    EXPECT_TRUE(replaceTitleEntries(grouped, "B", "Atlas", {episode}));
    EXPECT_EQ(grouped.categories[0].titles[0].entries.front(), placeholder);
    EXPECT_EQ(grouped.categories[1].titles[0].entries.front(), episode);
    EXPECT_FALSE(replaceTitleEntries(grouped, "C", "Atlas", {episode}));
    EXPECT_FALSE(replaceTitleEntries(grouped, "A", "Other", {episode}));
}

TEST(SeriesEpisodesTest, RemovingTheCacheForgetsTheStoredSeries) {
    auto& store = platform::settings();
    // A value is stored first, so that its absence afterwards is the work of the removal.
    ASSERT_TRUE(store.setString(kSeriesEpisodeCacheKey, R"({"1":[]})"));
    EXPECT_TRUE(removeSeriesEpisodeCache(store));
    EXPECT_FALSE(store.getString(kSeriesEpisodeCacheKey));
}

// Runs the fetch against the fake panel. Each test gets a new provider and a new store, as gtest
// builds the fixture afresh, but the settings are shared by all tests of the process.
class SeriesFetchTest : public ::testing::Test {
protected:
    // The stored cache has to go first: an earlier test may have saved series 7, and a test below
    // expects that nothing is stored at all.
    void SetUp() override {
        (void)removeSeriesEpisodeCache(platform::settings());
        provider.put("panel/get_series_info_7.json",
                     R"({"episodes":{"1":[{"id":"70","episode_num":1},{"id":"71","episode_num":2}],
                                    "2":[{"id":"72","episode_num":1}]}})");
        // Two ways of getting no episodes: for series 8 the list is a wrong shape and fails to
        // parse, while series 9 has a well-formed answer that is empty.
        provider.put("panel/get_series_info_8.json", R"({"episodes":[]})");
        provider.put("panel/get_series_info_9.json", R"({"episodes":{}})");
    }

    // Server, user and password are joined by ":::" behind the scheme. Only the user varies, which
    // is enough to make another account.
    std::string profile(std::string_view user = "viewer") const {
        return "xtream://" + provider.url("") + ":::" + std::string(user) + ":::secret";
    }

    // Runs one fetch to its end on the fixture's store, so a later call in the same test can find
    // what an earlier one cached. An empty optional means that there are no episodes to show.
    std::optional<std::vector<ChannelRecord>> fetch(const std::string& id,
                                                    const std::string& profileUrl) {
        auto task = _fetchSeriesEpisodesLazy(store, profileUrl, "Dramas", "L", id, "Atlas");
        EXPECT_TRUE(platform::runUntilDone(task, 20000));
        return task.result();
    }

    testing::Provider provider;
    std::shared_ptr<SeriesEpisodeStore> store = std::make_shared<SeriesEpisodeStore>();
};

TEST_F(SeriesFetchTest, FetchesOnceThenAnswersFromTheCache) {
    auto first = fetch("7", profile());
    ASSERT_TRUE(first);
    EXPECT_EQ(field(*first, "name"),
              (std::vector<std::string>{"Atlas S01E01", "Atlas S01E02", "Atlas S02E01"}));
    EXPECT_EQ(field(*first, "season"), (std::vector<std::string>{"1", "1", "2"}));
    EXPECT_EQ(first->front().get("url"), provider.url("/series/viewer/secret/70.mp4"));
    // The mark for a running fetch has to be cleared at the end, or later requests for this series
    // would be turned away as if one were still running.
    EXPECT_TRUE(store->_episodeFetchesInFlight.empty());

    // Gone from the panel: the second opening must not ask it again.
    std::remove((provider.root() + "/panel/get_series_info_7.json").c_str());
    // If this call did ask the panel, it would meet the missing file and return nothing, as id 404
    // does in a test below.
    auto second = fetch("7", profile());
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *first);

    // A later screen starts from the stored cache.
    auto later = std::make_shared<SeriesEpisodeStore>();
    // The new store has nothing in memory, so whatever it finds under "7" was written to the
    // settings by the first fetch and read back here.
    auto load = _loadSeriesEpisodeCache(later);
    ASSERT_TRUE(platform::runUntilDone(load));
    ASSERT_NE(later->_seriesEpisodeCache.find("7"), nullptr);
    EXPECT_EQ(*later->_seriesEpisodeCache.find("7"), *first);
}

TEST_F(SeriesFetchTest, AnotherAccountOfTheSameIdFetchesAfresh) {
    provider.put("panel/accounts.json",
                 R"([{"username":"viewer","password":"secret"},
                     {"username":"other","password":"secret"}])");
    ASSERT_TRUE(fetch("7", profile()));
    auto other = fetch("7", profile("other"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->front().get("url"), provider.url("/series/other/secret/70.mp4"));
    // The cache holds one list per series id, so the records of the second account have replaced
    // those of the first. Going back to the first account would miss and fetch again.
    EXPECT_EQ(store->_seriesEpisodeCache.find("7")->front().get("url"),
              provider.url("/series/other/secret/70.mp4"));
}

TEST_F(SeriesFetchTest, NothingForFailuresEmptyAnswersAndOtherProfiles) {
    // Only the malformed answer is captured, so the log checked below belongs to that failure
    // alone.
    std::string log = testing::capturedStderr([&] {
        EXPECT_FALSE(fetch("8", profile()));  // "episodes" is a list
    });
    EXPECT_NE(log.find(std::string(kSeriesFetchLogPrefix)), std::string::npos) << log;
    // "secret" is the password in the profile url and in the episode urls, so a message that
    // quoted either of them would show up here.
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_FALSE(fetch("9", profile()));    // no episode at all
    EXPECT_FALSE(fetch("404", profile()));  // missing file: 404
    // Series 7 exists on the panel, but a playlist url is no xtream profile and carries no account
    // to ask with.
    EXPECT_FALSE(fetch("7", provider.url("/playlist.m3u")));
    // Neither failures nor empty answers may leave a trace, in memory or in the settings.
    EXPECT_TRUE(store->_seriesEpisodeCache.empty());
    EXPECT_FALSE(platform::settings().getString(kSeriesEpisodeCacheKey));
}

TEST_F(SeriesFetchTest, ASecondRequestWaitsForNoneWhileOneRuns) {
    // Both requests are started before either is waited for, so the second one meets the first
    // still under way.
    auto first = _fetchSeriesEpisodesLazy(store, profile(), "D", "", "7", "Atlas");
    auto second = _fetchSeriesEpisodesLazy(store, profile(), "D", "", "7", "Atlas");
    // The second is waited for first: it ends with nothing and does not share the result of the
    // running fetch. The first must still deliver its episodes afterwards, undisturbed by the
    // refusal.
    ASSERT_TRUE(platform::runUntilDone(second));
    EXPECT_FALSE(second.result());
    ASSERT_TRUE(platform::runUntilDone(first, 20000));
    EXPECT_TRUE(first.result());
}

}  // namespace
}  // namespace valdora::browser
