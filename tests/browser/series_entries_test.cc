// The entries panel's rules: seasons in chip order, the chosen season, its episodes, row labels,
// the count line and the title of a season download.
#include "app/browser/series_entries.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/browser/middle_view.h"

namespace valdora::browser {
namespace {

using catalogue::ChannelRecord;
using Seasons = std::vector<std::string>;

// A null season leaves the key out altogether, while an empty view stores an empty value, so the
// tests can tell a missing season from a blank one. The url only matters where a test has to tell
// entries apart.
ChannelRecord ep(std::optional<std::string_view> season, std::string_view url = "u") {
    return season ? ChannelRecord{{"name", "e"}, {"url", url}, {"season", *season}}
                  : ChannelRecord{{"name", "e"}, {"url", url}};
}

// Seasons sort by integer value, and equal values stay in the order of first appearance: "1" and
// "01" are two seasons of value 1, so either may lead. Text that is no number sorts level with
// "0", which puts "special" and "extra" ahead of "3". A missing or blank season counts as "1" and
// merges with an explicit "1".
TEST(SeriesEntriesTest, SeasonsAreDistinctSortedByIntegerAndStable) {
    struct Case {
        std::vector<ChannelRecord> entries;
        Seasons expected;
    } cases[] = {
        {{}, {}},
        {{ep("2"), ep("10"), ep("1")}, {"1", "2", "10"}},
        {{ep("2"), ep("2"), ep("1"), ep("1")}, {"1", "2"}},
        {{ep(std::nullopt), ep(""), ep("1")}, {"1"}},
        {{ep("1"), ep("01"), ep("2")}, {"1", "01", "2"}},
        {{ep("01"), ep("1")}, {"01", "1"}},
        {{ep("3"), ep("special"), ep("extra"), ep("0")}, {"special", "extra", "0", "3"}},
        {{ep("-1"), ep("1")}, {"-1", "1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seasonsOf(c.entries), c.expected) << ::testing::PrintToString(c.expected);
    }
}

// The current season is matched as text, so "01" is dropped when only "1" is listed. The fallback
// is the first season of the list, or "1" when the list is empty.
TEST(SeriesEntriesTest, ChosenSeasonStaysOnlyWhilePresent) {
    struct Case {
        std::string current;
        Seasons seasons;
        std::string expected;
    } cases[] = {
        {"2", {"1", "2"}, "2"}, {"3", {"1", "2"}, "1"}, {"", {"4", "5"}, "4"},
        {"2", {}, "1"},         {"01", {"1"}, "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseSeason(c.current, c.seasons), c.expected) << c.current;
    }
    // The first season of a freshly opened title follows the same order.
    EXPECT_EQ(firstSeasonOf({ep("2"), ep("")}), "1");
}

// Entries "b", without a season, and "e", with a blank one, belong to season "1" beside "d". This
// has to agree with how seasonsOf counts them, or a chip would open a list that lacks some of its
// episodes.
TEST(SeriesEntriesTest, EpisodesOfASeasonKeepCatalogueOrder) {
    const std::vector<ChannelRecord> entries{ep("2", "a"), ep(std::nullopt, "b"), ep("2", "c"),
                                             ep("1", "d"), ep("", "e")};
    // The urls identify the entries, because ep gives every record the same name.
    auto urls = [](const std::vector<ChannelRecord>& list) {
        std::vector<std::string> out;
        for (const auto& r : list) {
            out.emplace_back(r.get("url"));
        }
        return out;
    };
    EXPECT_EQ(urls(episodesOfSeason(entries, "2")), (Seasons{"a", "c"}));
    EXPECT_EQ(urls(episodesOfSeason(entries, "1")), (Seasons{"b", "d", "e"}));
    EXPECT_TRUE(episodesOfSeason(entries, "3").empty());
}

TEST(SeriesEntriesTest, LabelsAndCountLine) {
    // A blank episodeInfo is treated like a missing one. The label is then the given word and the
    // zero-based index plus one, so index 11 gives "Bölüm 12".
    const ChannelRecord withInfo{{"name", "x"}, {"episodeInfo", "S01E04"}};
    const ChannelRecord emptyInfo{{"name", "x"}, {"episodeInfo", ""}};
    EXPECT_EQ(episodeLabel(withInfo, 0, "Episode"), "S01E04");
    EXPECT_EQ(episodeLabel(emptyInfo, 1, "Episode"), "Episode 2");
    EXPECT_EQ(episodeLabel(ep("1"), 11, "Bölüm"), "Bölüm 12");

    const std::string format = "{s} Seasons · {e} Episodes";
    // The format with {s} and {e} is used from two seasons on. With none or one the line is the
    // entry count and the word as passed, with no plural: 12 entries give "12 Episode".
    struct Case {
        std::size_t seasons;
        std::size_t entries;
        std::string expected;
    } cases[] = {
        {0, 2, "2 Episode"},
        {1, 12, "12 Episode"},
        {2, 20, "2 Seasons · 20 Episodes"},
        {12, 140, "12 Seasons · 140 Episodes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entriesCountLine(c.seasons, c.entries, "Episode", format), c.expected);
    }
}

TEST(SeriesEntriesTest, SeriesAndDownloadTitle) {
    const ChannelRecord episode{
        {"name", "Atlas S01E01"}, {"type", "Series"}, {"showTitle", "Atlas"}};
    const ChannelRecord bare{{"name", "Atlas S01E01"}, {"type", "Series"}};
    EXPECT_TRUE(isSeriesEntries({episode}));
    // A movie ahead of a series episode makes the whole list count as no series.
    EXPECT_FALSE(isSeriesEntries({ChannelRecord{{"name", "m"}, {"type", "Movie"}}, episode}));
    EXPECT_FALSE(isSeriesEntries({}));
    // The title is looked for in order: the one on screen, the showTitle of the entry, then its
    // plain name. With no entries and nothing on screen it stays empty.
    EXPECT_EQ(seasonShowTitle("Shown", {episode}), "Shown");
    EXPECT_EQ(seasonShowTitle("", {episode}), "Atlas");
    EXPECT_EQ(seasonShowTitle("", {bare}), "Atlas S01E01");
    EXPECT_EQ(seasonShowTitle("", {}), "");
}

}  // namespace
}  // namespace valdora::browser
