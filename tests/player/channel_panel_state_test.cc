// The in-player panel's state: what opens, chooses and closes it, what its notifier reports, and
// which picks switch the list.
#include "app/player/channel_panel_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace valdora::player {
namespace {

using catalogue::ChannelRecord;

// Drives ChannelPanelState through its public calls and checks both its queries and what its
// listener receives. shown() flattens a reported selection to text such as "open/Sport", with "-"
// for no category, so a whole run of reports compares as one vector. The first test replays steps
// on one panel that has no category lists. The second gives each table row a fresh panel, opens
// it, chooses a category and then picks from it.
std::string shown(const PanelSelection& selection) {
    return std::string(selection.open ? "open" : "closed") + "/" + selection.category.value_or("-");
}

TEST(ChannelPanelState, EachStepReportsOnlyARealChange) {
    ChannelPanelState panel(std::nullopt);
    std::vector<std::string> seen;
    // The callback holds a reference to seen, so seen is declared first and outlives the
    // connection.
    auto connection = panel.listen([&](const PanelSelection& s) { seen.push_back(shown(s)); });
    const std::vector<std::function<void()>> steps = {
        [&] { panel.open(); },           [&] { panel.open(); },  // already open: no report
        [&] { panel.choose("Sport"); },  [&] { panel.choose("Sport"); },
        [&] { panel.overlaysHidden(); },  // an open panel keeps its category
        [&] { panel.close(); },          [&] { panel.choose("News"); },
        [&] { panel.overlaysHidden(); },  // a closed one loses it with the overlays
        [&] { panel.close(); },
    };
    for (const auto& step : steps) {
        step();
    }
    // Nine steps give five reports: the second open, the repeated "Sport", the hidden overlays
    // over an open panel and the last close change nothing. close() drops the category too, hence
    // "closed/-" straight after "open/Sport".
    EXPECT_EQ(seen, (std::vector<std::string>{"open/-", "open/Sport", "closed/-", "closed/News",
                                              "closed/-"}));
    EXPECT_FALSE(panel.isOpen());
}

TEST(ChannelPanelState, APickClosesThePanelOnlyWhenItSwitchesTheList) {
    catalogue::CategoryChannels categories = {{"News",
                                               {ChannelRecord{{"name", "one"}, {"url", "u1"}},
                                                ChannelRecord{{"name", "two"}, {"url", "u2"}}}},
                                              {"Empty", {}}};
    struct Case {
        std::string category;
        int index;
        bool switches;
        int playedIndex;
    };
    const Case cases[] = {
        {"News", 1, true, 1},
        {"News", 5, true, 1},  // kept within the list
        {"Empty", 0, false, 0},
        {"Unknown", 0, false, 0},
    };
    for (const Case& c : cases) {
        ChannelPanelState panel(categories);
        panel.open();
        panel.choose(c.category);
        // An index past the end still switches: 5 in the two-entry "News" list plays index 1. An
        // empty or unknown category has nothing to play, so the panel stays open.
        auto target = panel.pick(c.category, c.index);
        EXPECT_EQ(target.has_value(), c.switches) << c.category;
        EXPECT_EQ(panel.isOpen(), !c.switches) << c.category;
        if (target) {
            EXPECT_EQ(target->index, c.playedIndex) << c.category;
            EXPECT_EQ(target->list.size(), 2u) << c.category;
        }
    }
    EXPECT_FALSE(ChannelPanelState(std::nullopt).pick("News", 0).has_value())
        << "no category lists: no switch";
}

}  // namespace
}  // namespace valdora::player
