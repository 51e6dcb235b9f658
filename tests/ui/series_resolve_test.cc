// A series placeholder in the content browser: opened, it is replaced by the panel's episodes
// and shows its seasons; a failed fetch keeps the placeholder and tells the user; Tab and Shift+Tab
// reach the season chips from the episode rows through stops the user sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/browser/ui/entries_panel.h"
#include "app/browser/ui/main_content_screen.h"
#include "app/browser/ui/middle_panel.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"
#include "tests/support/virtual_list_events.h"

namespace valdora::browser {
namespace {

using catalogue::ChannelRecord;
using testing::pumpUntil;

ChannelRecord placeholder(std::string_view name, std::string_view id) {
    return ChannelRecord{{"name", name},   {"tvgName", name},      {"url", ""},
                         {"logo", ""},     {"category", "Dramas"}, {"type", "Series"},
                         {"seriesId", id}, {"placeholder", "true"}};
}

struct Shell {
    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
    MainContentScreen* screen = nullptr;

    Shell(catalogue::Catalogue channels, const std::string& profileUrl) {
        window.set_default_size(1000, 700);
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        navigator.push(std::make_unique<engine::Screen>());
        auto browser =
            std::make_unique<MainContentScreen>(std::move(channels), "Series", profileUrl);
        screen = browser.get();
        navigator.push(std::move(browser));
        window.show_all();
    }
};

class SeriesResolve : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::startGtk()) << "no display";
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("settings") + "/settings.db"));
        base::appLanguage().set("en");
        provider.put("panel/get_series_info_5.json",
                     R"({"episodes":{"2":[{"id":"52","episode_num":1}],
                                    "1":[{"id":"50","episode_num":1},{"id":"51","episode_num":2}]}})");
    }

    std::vector<ChannelRecord> resolve(MainContentScreen& screen, const std::string& title) {
        std::vector<ChannelRecord> entries;
        for (const auto& category : screen.state()._grouped.categories) {
            for (const auto& group : category.titles) {
                if (group.title == title) {
                    entries = group.entries;
                }
            }
        }
        auto task = screen.resolveSeriesEpisodes(title, entries);
        EXPECT_TRUE(screen.state()._resolvingSeries.has_value());
        EXPECT_TRUE(platform::runUntilDone(task, 20000));
        return task.result();
    }

    // The browser of the panel's series "Atlas", shown with its episodes fetched.
    std::unique_ptr<Shell> atlasBrowser(std::vector<ChannelRecord>& episodes) {
        auto channels = std::make_shared<std::vector<ChannelRecord>>(
            std::vector<ChannelRecord>{placeholder("Atlas", "5")});
        auto shell = std::make_unique<Shell>(channels,
                                             "xtream://" + provider.url("") + ":::viewer:::secret");
        EXPECT_TRUE(pumpUntil([&] { return shell->screen->shownView() == "panes"; }, 5000));
        episodes = resolve(*shell->screen, "Atlas");
        return shell;
    }

    testing::Provider provider;
};

TEST_F(SeriesResolve, PlaceholderGivesWayToTheEpisodesAndTheirSeasons) {
    std::vector<ChannelRecord> episodes;
    const std::unique_ptr<Shell> shell = atlasBrowser(episodes);
    MainContentScreen& screen = *shell->screen;
    ASSERT_EQ(episodes.size(), 3u);
    EXPECT_EQ(episodes[0].get("name"), "Atlas S02E01");
    EXPECT_FALSE(screen.state()._resolvingSeries);
    const auto& grouped = screen.state()._grouped.categories.front().titles.front();
    EXPECT_EQ(grouped.entries, episodes) << "the placeholder was not replaced";

    screen.choose("Atlas", episodes, episodes[0], std::nullopt);
    ASSERT_EQ(screen.middlePanel()->view(), MiddleView::EntriesPanel);
    EntriesPanel& panel = *screen.entriesPanel();
    ASSERT_EQ(panel.seasonChips().size(), 2u);
    EXPECT_EQ(panel.seasonChips()[0]->get_accessible()->get_name(), "SEASON 1");
    EXPECT_EQ(screen.state()._selectedSeason, "1");
    EXPECT_EQ(panel.episodeRows().size(), 2u);
    panel.seasonChips()[1]->clicked();
    EXPECT_EQ(screen.state()._selectedSeason, "2");
    EXPECT_EQ(panel.episodeRows().size(), 1u);
}

TEST_F(SeriesResolve, FailedFetchKeepsThePlaceholderWithASnackBar) {
    auto channels = std::make_shared<std::vector<ChannelRecord>>(
        std::vector<ChannelRecord>{placeholder("Lost", "6"), placeholder("Bare", "")});
    Shell shell(channels, "xtream://" + provider.url("") + ":::viewer:::secret");
    MainContentScreen& screen = *shell.screen;
    ASSERT_TRUE(pumpUntil([&] { return screen.shownView() == "panes"; }, 5000));

    const std::vector<ChannelRecord> kept = resolve(screen, "Lost");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].get("placeholder"), "true");
    EXPECT_FALSE(screen.state()._resolvingSeries);
    EXPECT_NE(engine::shownSnackBar(screen), nullptr);

    // An empty series id is used as it is, without a request.
    std::vector<ChannelRecord> bare{placeholder("Bare", "")};
    auto task = screen.resolveSeriesEpisodes("Bare", bare);
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result(), bare);
}

std::string focusName(Gtk::Window& window) {
    Gtk::Widget* focus = window.get_focus();
    if (!focus) {
        return "(none)";
    }
    // A scrolling box that takes a stop of its own shows no focus to the user.
    if (GTK_IS_SCROLLED_WINDOW(focus->gobj())) {
        return "<scrolling box>";
    }
    return focus->get_accessible()->get_name();
}

// Tab stops from the focus on, `count` of them, as the names they show.
std::vector<std::string> tabStops(Gtk::Window& window, int count, bool backward = false) {
    std::vector<std::string> stops;
    for (int i = 0; i < count; ++i) {
        if (backward) {
            testing::sendKey(window, GDK_KEY_ISO_Left_Tab, true, GDK_SHIFT_MASK);
        } else {
            testing::tapKey(window, GDK_KEY_Tab);
        }
        // The key is handled from the main loop; a loaded machine may take a while.
        Gtk::Widget* before = window.get_focus();
        testing::pumpUntil([&] { return window.get_focus() != before; }, 2000);
        stops.push_back(focusName(window));
    }
    return stops;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        out += (out.empty() ? "" : ", ") + name;
    }
    return out;
}

void expectVisibleStops(const std::vector<std::string>& stops) {
    for (const std::string& stop : stops) {
        EXPECT_FALSE(stop.empty() || stop.front() == '<')
            << "a stop that shows no focus or has no name: " << joined(stops);
    }
}

// From the episode rows every Tab stop is a control the user sees focused (no scrolling box
// takes a stop of its own), the season chips are on the forward road, and Shift+Tab reaches
// the chips from the first row at once.
TEST_F(SeriesResolve, KeysReachTheSeasonChipsFromTheEpisodeRowsThroughVisibleStops) {
    std::vector<ChannelRecord> episodes;
    const std::unique_ptr<Shell> shell = atlasBrowser(episodes);
    Gtk::Window& window = shell->window;
    MainContentScreen& screen = *shell->screen;
    ASSERT_EQ(episodes.size(), 3u);
    screen.choose("Atlas", episodes, episodes[0], std::nullopt);
    EntriesPanel& panel = *screen.entriesPanel();
    testing::pumpFor(200);

    panel.episodeRows().front()->grab_focus();
    const std::vector<std::string> forward = tabStops(window, 24);
    expectVisibleStops(forward);
    EXPECT_NE(std::find(forward.begin(), forward.end(), "SEASON 2"), forward.end())
        << joined(forward);

    panel.episodeRows().front()->grab_focus();
    EXPECT_EQ(tabStops(window, 3, true),
              (std::vector<std::string>{"Download Season", "SEASON 2", "SEASON 1"}));
}

}  // namespace
}  // namespace valdora::browser
