// Zapping inside the full-screen player: steps without wrap, the nearby-channel strip, switches
// of category and the panels' highlighted rows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/player/zapping.h"

namespace valdora::player {
namespace {

using catalogue::CategoryChannels;
using catalogue::ChannelRecord;

// A target outside the list gives no value instead of wrapping round: from 0 a step of -1 doesn't
// lead to 2 in a list of 3, nor does a step of +1 from 2 lead to 0. Lists of one entry or none
// have no target.
TEST(Zapping, StepsStopAtTheEndsOfTheList) {
    struct Case {
        int current;
        int step;
        int size;
        std::optional<int> target;
    };
    const Case cases[] = {
        {0, -1, 3, std::nullopt}, {2, 1, 3, std::nullopt},  {0, 1, 3, 1}, {2, -1, 3, 1},
        {0, 1, 1, std::nullopt},  {0, -1, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zapTarget(c.current, c.step, c.size), c.target)
            << c.current << " + " << c.step << " of " << c.size;
    }
    // Valid targets run from 0 to size - 1, so in a list of 5, index 4 is accepted while 5 and -1
    // are not.
    EXPECT_EQ(jumpTarget(4, 5), 4);
    EXPECT_EQ(jumpTarget(5, 5), std::nullopt);
    EXPECT_EQ(jumpTarget(-1, 5), std::nullopt);
}

TEST(Zapping, NearbyStripShowsUpToTwoNeighboursEachSide) {
    struct Case {
        int current;
        int size;
        std::vector<int> candidates;
    };
    // The indexes are ascending, leave out the current one and are cut at the ends: 2 of 5 gives
    // 0, 1, 3 and 4, but 0 of 5 gives just 1 and 2, without making up for the missing side.
    const Case cases[] = {
        {0, 5, {1, 2}}, {2, 5, {0, 1, 3, 4}}, {4, 5, {2, 3}}, {1, 3, {0, 2}}, {0, 1, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearbyCandidates(c.current, c.size), c.candidates)
            << c.current << " of " << c.size;
    }
}

// The address is built from the name, so entries with different names also differ in their
// address.
ChannelRecord entry(const std::string& name, const std::string& category) {
    return ChannelRecord{{"name", name},
                         {"url", "http://127.0.0.1/" + name},
                         {"category", category},
                         {"type", "Live"}};
}

TEST(Zapping, SwitchCopiesTheCategoryAndKeepsTheIndexWithinIt) {
    const CategoryChannels categories = {
        {"News", {entry("n1", "News"), entry("n2", "News")}},
        {"Empty", {}},
        {"Sport", {entry("s1", "Sport")}},
    };
    auto news = switchTarget(&categories, "News", 1);
    ASSERT_TRUE(news);
    EXPECT_EQ(news->list, categories[0].second);
    EXPECT_EQ(news->index, 1);
    // News has two entries, so index 7 is brought down to 1, the last valid one.
    auto beyond = switchTarget(&categories, "News", 7);
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->index, 1) << "an index beyond the end plays the last entry";
    // An empty category, an unknown one and a null catalogue all give no target, so the result
    // must be tested before use.
    EXPECT_FALSE(switchTarget(&categories, "Empty", 0));
    EXPECT_FALSE(switchTarget(&categories, "Missing", 0));
    EXPECT_FALSE(switchTarget(nullptr, "News", 0));
    EXPECT_TRUE(categoryEntries(categories, "Missing").empty());
}

TEST(Zapping, HighlightIsTheChosenCategoryElseTheFirstEntrysCategory) {
    const std::vector<ChannelRecord> list = {entry("s1", "Sport"), entry("n1", "News")};
    EXPECT_EQ(highlightedCategory(std::nullopt, list), "Sport")
        << "the first entry decides, not the one being played";
    // An explicit choice wins even though the first entry belongs to Sport.
    EXPECT_EQ(highlightedCategory(std::string("News"), list), "News");
    EXPECT_EQ(highlightedCategory(std::nullopt, {}), "");
    // A record without a category field gives an empty text, the same as an empty list.
    EXPECT_EQ(highlightedCategory(std::nullopt, {ChannelRecord{{"name", "x"}}}), "");
}

}  // namespace
}  // namespace valdora::player
