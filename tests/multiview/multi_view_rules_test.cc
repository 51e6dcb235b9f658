// The multi-view's pure rules: time texts, divider shares and tile rectangles, the picker's
// grouping, its search and its tab rule, and the picker panel's width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/multiview/multi_view_rules.h"

namespace valdora::multiview {
namespace {

using catalogue::ChannelRecord;
using catalogue::Field;

// Fractions are cut off and negative times read as zero. Hours are not padded: 3725 is 1 hour, 2
// minutes and 5 seconds, "1:02:05", while 3599 still reads "59:59".
TEST(MultiViewRules, DurationsReadAsMinutesAndSecondsWithHoursWhenThereAreAny) {
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},      {0.4, "00:00"},      {65, "01:05"}, {3599, "59:59"},
        {3725, "1:02:05"}, {36000, "10:00:00"}, {-3, "00:00"},
    };
    for (auto [seconds, text] : cases) {
        EXPECT_EQ(_formatDuration(seconds), text) << seconds;
    }
}

// The round buttons over a tile keep inside it: the bottom row within its width, the channel
// buttons between the top bar's band and the bottom bar, smaller only where the tile is small.
TEST(MultiViewRules, TheSlotControlsShrinkToStayInsideASmallTile) {
    struct Case {
        double width, height;
        int rowButtons;
        bool fullSize;
    };
    const Case cases[] = {
        {623, 299, 3, true},   // four slots at 1280 x 720
        {623, 299, 6, true},   // the same with a movie
        {943, 479, 6, true},   // four slots at 1920 x 1080
        {623, 170, 3, false},  // a short tile: smaller channel buttons
        {623, 90, 6, false},   // the row divider dragged far down
        {180, 299, 6, false},  // a narrow tile: a smaller bottom row
        {150, 60, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                     std::to_string(c.rowButtons) + " buttons");
        const SlotControlsFit fit = fitSlotControls(c.width, c.height, c.rowButtons);
        if (c.fullSize) {
            EXPECT_EQ(fit.rowPadding, 8);
            EXPECT_EQ(fit.columnPadding, 8);
            EXPECT_EQ(fit.columnSpacing, 8);
            EXPECT_EQ(fit.columnTop, 40);
        } else {
            EXPECT_LT(std::min(fit.rowPadding, fit.columnPadding), 8);
        }
        const int row = c.rowButtons * (kSlotIcon + 2 * fit.rowPadding) +
                        (c.rowButtons - 1) * kSlotRowSpacing + kSlotBarPaddingX;
        EXPECT_LE(row, c.width) << "the bottom row runs past the tile's side";
        const int bar = kSlotBarPaddingY + kSlotIcon + 2 * fit.rowPadding +
                        (c.rowButtons > 3 ? kSlotProgressHeight : 0);
        const int column = 2 * (kSlotIcon + 2 * fit.columnPadding) + fit.columnSpacing;
        EXPECT_LE(fit.columnTop + column + fit.columnBottom, c.height)
            << "the channel buttons reach past the tile";
        // Bar and column can be kept apart only where the tile is tall enough for both. In a
        // shorter one they may overlap, but the column still has to end inside the tile.
        if (c.height >= bar + column) {
            EXPECT_GE(fit.columnBottom, bar) << "the channel buttons lie over the bottom bar";
        }
        EXPECT_GE(fit.columnTop, 0);
    }
}

// The share moves by the drag divided by the extent: 0.5 + 100 / 1000 = 0.6. A drag of 5000 either
// way runs into the limits, and an extent of 0 leaves the share as it was instead of dividing by
// it.
TEST(MultiViewRules, DividerSharesStopAtFifteenAndEightyFivePercent) {
    EXPECT_DOUBLE_EQ(dragShare(0.5, 100, 1000), 0.6);
    EXPECT_DOUBLE_EQ(dragShare(0.5, -5000, 1000), kMinShare);
    EXPECT_DOUBLE_EQ(dragShare(0.5, 5000, 1000), kMaxShare);
    EXPECT_DOUBLE_EQ(dragShare(0.5, 100, 0), 0.5);
}

TEST(MultiViewRules, TheFourSlotRowsSplitIndependently) {
    Shares shares;
    shares.topSplit = 0.25;
    shares.bottomSplit = 0.75;
    shares.rowSplit = 0.5;
    // The 10-pixel dividers come off first: 1010 - 10 leaves 1000, split 250 and 750 above and 750
    // and 250 below, and 610 - 10 leaves 600 for two rows of 300. The right tile above therefore
    // starts at 250 + 10 = 260 and the lower row at 310.
    SlotGeometry g = slotGeometry(4, shares, 1010, 610);
    ASSERT_EQ(g.slots.size(), 4u);
    EXPECT_EQ(g.slots[0], (Rect{0, 0, 250, 300}));
    EXPECT_EQ(g.slots[1], (Rect{260, 0, 750, 300}));
    EXPECT_EQ(g.slots[2], (Rect{0, 310, 750, 300}));
    EXPECT_EQ(g.slots[3], (Rect{760, 310, 250, 300}));
    ASSERT_EQ(g.dividers.size(), 3u);
    EXPECT_EQ(g.dividers[2], (Rect{0, 300, 1010, 10}));

    SlotGeometry two = slotGeometry(2, Shares{}, 1010, 600);
    ASSERT_EQ(two.slots.size(), 2u);
    EXPECT_EQ(two.slots[0], (Rect{0, 0, 500, 600}));
    EXPECT_EQ(two.slots[1], (Rect{510, 0, 500, 600}));
}

// A null category or type leaves the field out, while an empty string is stored; groupForPicker
// tells the two apart.
ChannelRecord entry(const char* name, const char* category, const char* type) {
    ChannelRecord::Builder builder;
    builder.set(Field::Name, name).set(Field::Url, std::string("http://127.0.0.1:9/") + name);
    if (category) {
        builder.set(Field::Category, category);
    }
    if (type) {
        builder.set(Field::Type, type);
    }
    return builder.build();
}

// Flattens the groups to one line each, such as "News: BBC One CNN", so one comparison checks
// categories, entries and both orders. An empty category gives a line that begins with the colon.
std::vector<std::string> names(const CategoryList& list) {
    std::vector<std::string> out;
    for (const auto& [category, entries] : list) {
        std::string line = category + ":";
        for (const auto& e : entries) {
            line += " " + std::string(e.get(Field::Name));
        }
        out.push_back(line);
    }
    return out;
}

// "Loose" has neither field: it counts as live and goes under "Diğer". "Blank" keeps its empty
// category as a group of its own, and "Clip", whose type is none of the three, appears in no list
// checked here.
TEST(MultiViewRules, ThePickerGroupsByTypeAndCategoryInFirstAppearance) {
    const std::vector<ChannelRecord> channels = {
        entry("BBC One", "News", "Live"), entry("Film A", "Drama", "Movie"),
        entry("Loose", nullptr, nullptr), entry("Blank", "", "Live"),
        entry("CNN", "News", "Live"),     entry("Clip", "Other", "Clip"),
        entry("Show", "Kids", "Series"),
    };
    PickerCatalogue picker = groupForPicker(channels);
    EXPECT_EQ(names(picker.live),
              (std::vector<std::string>{"News: BBC One CNN", "Diğer: Loose", ": Blank"}));
    EXPECT_EQ(names(picker.ofType("Movie")), (std::vector<std::string>{"Drama: Film A"}));
    EXPECT_EQ(names(picker.ofType("Series")), (std::vector<std::string>{"Kids: Show"}));
}

// The query is matched as typed: "bbc " finds "BBC ONE", but "one " fails on its trailing space.
// "news" finds nothing because categories are not searched, and a category without a match drops
// out.
TEST(MultiViewRules, SearchMatchesNamesOnlyWithoutCaseAndUntrimmed) {
    const CategoryList live = {
        {"News", {entry("BBC ONE", "News", "Live"), entry("İZ TV", "News", "Live")}},
        {"Sport", {entry("Eurosport", "Sport", "Live")}},
    };
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", {"News: BBC ONE İZ TV", "Sport: Eurosport"}},
        {"bbc", {"News: BBC ONE"}},
        {"iz", {"News: İZ TV"}},
        {"news", {}},
        {"one ", {}},
        {"bbc ", {"News: BBC ONE"}},
        {"SPORT", {"Sport: Eurosport"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(filterCategories(live, c.query)), c.expected) << '"' << c.query << '"';
    }
}

// The key joins type and count, such as "Live_3". An equal key keeps the index and another resets
// it to 0. A count of 0 gives "Live_1", so the key counts at least one tab.
TEST(MultiViewRules, TheTabStaysUntilTheTypeOrTheNumberOfCategoriesChanges) {
    TabSelection tab = nextTabSelection({}, "Live", 3);
    EXPECT_EQ(tab.key, "Live_3");
    tab.index = 2;
    EXPECT_EQ(nextTabSelection(tab, "Live", 3).index, 2u);
    EXPECT_EQ(nextTabSelection(tab, "Live", 2).index, 0u);
    EXPECT_EQ(nextTabSelection(tab, "Movie", 3).index, 0u);
    EXPECT_EQ(nextTabSelection({}, "Live", 0).key, "Live_1");
}

// A width of 1000 gives 380, which is 38 percent. That share of 800 would be 304 and of 1920 about
// 730, so those two show the limits.
TEST(MultiViewRules, ThePickerPanelIsBetween320And480PixelsWide) {
    EXPECT_DOUBLE_EQ(pickerPanelWidth(800), 320);
    EXPECT_DOUBLE_EQ(pickerPanelWidth(1000), 380);
    EXPECT_DOUBLE_EQ(pickerPanelWidth(1920), 480);
}

}  // namespace
}  // namespace valdora::multiview
