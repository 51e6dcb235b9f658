#include "app/library/global_search.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/profile_list.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/test_env.h"

namespace valdora::library {
namespace {

using catalogue::ChannelRecord;

catalogue::Catalogue sample() {
    return std::make_shared<const std::vector<ChannelRecord>>(std::vector<ChannelRecord>{
        {{"name", "Haber Türk"}, {"type", "Live"}, {"showTitle", "Dizi Gece"}},
        {{"name", "Gece Yarısı"}, {"type", "Movie"}},
        {{"name", "S01E01"}, {"type", "Series"}, {"showTitle", "Kara Gece"}},
        {{"name", "S01E02"}, {"type", "Series"}, {"showTitle", "Kara Gece"}},
        {{"name", "S01E01"}, {"type", "Series"}, {"showTitle", "KARA GECE"}},
        {{"name", "Gece Bölüm 1"}, {"type", "Series"}},
        {{"name", "Gece Bölüm 2"}, {"type", "Series"}},
        {{"name", "İSTANBUL Canlı"}, {"type", "Live"}},
        {{"name", "Istanbul Film"}, {"type", "Movie"}},
        {{"name", "Kısa"}},
        {{"name", "Dizi"}, {"type", "Movie"}, {"showTitle", "Dizi"}},
    });
}

std::vector<std::string> names(const catalogue::Catalogue& channels,
                               const std::vector<std::uint32_t>& found) {
    std::vector<std::string> out;
    for (std::uint32_t at : found) {
        out.push_back(std::string((*channels)[at].get("name")) + "|" +
                      std::string((*channels)[at].get("showTitle")));
    }
    return out;
}

TEST(GlobalSearch, MatchesByTypeFilterAndListsEachSeriesOnce) {
    struct Case {
        const char* query;
        const char* filter;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"", "All", {}},
        // A live channel matches on its name only, even with a show title.
        {"dizi", "All", {"Dizi|Dizi"}},
        {"gece", "All", {"Gece Yarısı|", "S01E01|Kara Gece", "S01E01|KARA GECE", "Gece Bölüm 1|"}},
        // Two episodes of the show "Gece" named in their names: one result.
        {"gece", "Series", {"S01E01|Kara Gece", "S01E01|KARA GECE", "Gece Bölüm 1|"}},
        {"gece", "Movie", {"Gece Yarısı|"}},
        {"gece", "Live", {}},
        {"GECE YAR", "All", {"Gece Yarısı|"}},
        // "I" lower-cases to "i", never to the dotless "ı".
        {"GECE YARISI", "All", {}},
        // Spaces are part of the query: a leading one searches differently.
        {" ", "Live", {"Haber Türk|Dizi Gece", "İSTANBUL Canlı|"}},
        {" film", "All", {"Istanbul Film|"}},
        {"film", "Movie", {"Istanbul Film|"}},
        // One mapping for every language: "I" is "i", "İ" is "i", "ı" stays apart.
        {"istanbul", "All", {"İSTANBUL Canlı|", "Istanbul Film|"}},
        {"ıstanbul", "All", {}},
        {"kisa", "All", {}},
        {"kısa", "All", {"Kısa|"}},
        {"KISA", "All", {}},
    };
    const catalogue::Catalogue channels = sample();
    const auto index = buildSearchIndex(channels);
    for (const Case& c : cases) {
        EXPECT_EQ(names(channels, searchCatalogue(channels, *index, c.query, c.filter)), c.expected)
            << "'" << c.query << "' " << c.filter;
    }
}

// M3U episodes carry no "showTitle": the show comes from their names, as the Series browser
// groups them, so that a show is one result and its title is the one the browser selects.
TEST(GlobalSearch, EachShowIsOneResultUnderTheTitleTheBrowserGroups) {
    const catalogue::Catalogue channels =
        std::make_shared<const std::vector<ChannelRecord>>(std::vector<ChannelRecord>{
            {{"name", "Ocean Detectives S01 E01"}, {"type", "Series"}},
            {{"name", "Ocean Detectives S01 E02"}, {"type", "Series"}},
            {{"name", "Ocean Detectives S02 E01"}, {"type", "Series"}},
            {{"name", "Ocean Life"}, {"type", "Movie"}},
            {{"name", "Deep Ocean 1"}, {"tvgName", "Deep Ocean S01E01"}, {"type", "Series"}},
            {{"name", "Deep Ocean S01E02"}, {"type", "Series"}},
            // A panel series: one placeholder named after the show.
            {{"name", "Ocean Panel"}, {"type", "Series"}, {"seriesId", "7"}},
            // Names that name no show stay apart.
            {{"name", "S01E01 Ocean"}, {"type", "Series"}},
            {{"name", "S01E02 Ocean"}, {"type", "Series"}},
        });
    const auto index = buildSearchIndex(channels);
    std::vector<std::string> found;
    for (std::uint32_t at : searchCatalogue(channels, *index, "ocean", "All")) {
        found.push_back(std::string((*channels)[at].get("name")) + "|" + index->series[at]);
    }
    EXPECT_EQ(found,
              (std::vector<std::string>{"Ocean Detectives S01 E01|Ocean Detectives", "Ocean Life|",
                                        "Deep Ocean 1|Deep Ocean", "Ocean Panel|Ocean Panel",
                                        "S01E01 Ocean|", "S01E02 Ocean|"}));
}

TEST(GlobalSearch, LowerCasingIgnoresATurkishProcessLocale) {
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no tr_TR.UTF-8 locale here";
    }
    const catalogue::Catalogue channels = sample();
    const auto index = buildSearchIndex(channels);
    const auto found = searchCatalogue(channels, *index, "ISTANBUL", "All");
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(names(channels, found),
              (std::vector<std::string>{"İSTANBUL Canlı|", "Istanbul Film|"}));
}

TEST(GlobalSearch, HistoryKeepsTenTrimmedUniqueEntriesNewestFirst) {
    struct Case {
        std::vector<std::string> before;
        const char* text;
        std::vector<std::string> after;
    };
    const std::vector<std::string> ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    const std::vector<Case> cases = {
        {{}, "  film ", {"film"}},
        {{"film"}, "   ", {"film"}},
        {{"a", "b", "c"}, "c", {"c", "a", "b"}},
        {{"Film"}, "film", {"film", "Film"}},
        {ten, "k", {"k", "a", "b", "c", "d", "e", "f", "g", "h", "i"}},
        {ten, "j", {"j", "a", "b", "c", "d", "e", "f", "g", "h", "i"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(historyWith(c.before, c.text), c.after) << "'" << c.text << "'";
    }
}

// Writes run on a worker: they land in the order asked for, the last one wins over any still
// waiting, and the history reads as the last one asked for until then.
TEST(GlobalSearch, HistoryWritesLandInOrderAndReadAsAskedMeanwhile) {
    platform::useSettingsStore(
        platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
    using History = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<std::optional<History>> writes;
        std::optional<History> stored;
    };
    const std::vector<Case> cases = {
        {"one write", {History{"gece"}}, History{"gece"}},
        {"the last of three",
         {History{"a"}, History{"b", "a"}, History{"c", "b", "a"}},
         History{"c", "b", "a"}},
        {"a clear after a write", {History{"a"}, std::nullopt}, std::nullopt},
        {"a write after a clear", {std::nullopt, History{"b"}}, History{"b"}},
    };
    for (const Case& c : cases) {
        platform::settings().setStringList(kSearchHistoryKey, {"old"});
        for (const auto& write : c.writes) {
            storeSearchHistory(write);
        }
        EXPECT_EQ(loadSearchHistory(platform::settings()), c.stored.value_or(History{}))
            << c.name << ": before the writes land";
        auto wait = []() -> platform::Task<void> {
            while (searchHistoryWritePending()) {
                co_await platform::sleepFor(5);
            }
        }();
        ASSERT_TRUE(platform::runUntilDone(wait)) << c.name;
        EXPECT_EQ(platform::settings().getStringList(kSearchHistoryKey), c.stored) << c.name;
        EXPECT_EQ(loadSearchHistory(platform::settings()), c.stored.value_or(History{}))
            << c.name << ": after";
    }
}

// Every profile-list write is one transaction; a history write racing it on another thread
// must neither join it nor be rolled back with it.
TEST(GlobalSearch, AHistoryWriteRacingAProfileListWriteLands) {
    const std::string path = testing::makeTempDir("race") + "/settings.db";
    platform::useSettingsStore(platform::SettingsStore::open(path));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other,
                     "CREATE TRIGGER refuse_list BEFORE INSERT ON settings"
                     " WHEN NEW.key = 'active_profile_url' BEGIN SELECT RAISE(ABORT, 'x'); END",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(other);
    platform::SettingsStore& store = platform::settings();
    for (int round = 0; round < 20; ++round) {
        const std::vector<std::string> history = {"arama " + std::to_string(round)};
        storeSearchHistory(history);
        auto race = [](platform::SettingsStore& store) -> platform::Task<void> {
            while (searchHistoryWritePending()) {
                // The list is written, then rolled back with the refused active profile.
                EXPECT_THROW((void)core::storeAddedProfiles(
                                 {{{"name", "Ev"}, {"url", "http://h/list.m3u"}}}, true, store),
                             core::ProfileListNotSaved);
                co_await platform::sleepFor(0);
            }
        }(store);
        ASSERT_TRUE(platform::runUntilDone(race));
        EXPECT_EQ(store.getStringList(kSearchHistoryKey), history) << round;
    }
    platform::useSettingsStore(nullptr);
}

}  // namespace
}  // namespace valdora::library
