// A series placeholder in the content browser: opened, it is replaced by the panel's episodes
// and shows its seasons; a failed fetch keeps the placeholder and tells the user.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/browser/ui/entries_panel.h"
#include "app/browser/ui/main_content_screen.h"
#include "app/browser/ui/middle_panel.h"
#include "app/core/app_notifiers.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"
#include "tests/ui/gtk_test_env.h"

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
        core::appLanguage().set("en");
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

    testing::Provider provider;
};

TEST_F(SeriesResolve, PlaceholderGivesWayToTheEpisodesAndTheirSeasons) {
    auto channels = std::make_shared<std::vector<ChannelRecord>>(
        std::vector<ChannelRecord>{placeholder("Atlas", "5")});
    Shell shell(channels, "xtream://" + provider.url("") + ":::viewer:::secret");
    MainContentScreen& screen = *shell.screen;
    ASSERT_TRUE(pumpUntil([&] { return screen.shownView() == "panes"; }, 5000));

    const std::vector<ChannelRecord> episodes = resolve(screen, "Atlas");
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

}  // namespace
}  // namespace valdora::browser
