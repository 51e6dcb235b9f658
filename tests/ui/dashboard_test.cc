// The home dashboard in a window: a stored playlist profile loads to the home view with its
// counts, a failed load shows the error view whose retry loads again, and Back on the home view
// asks before it closes the application.
#include "app/home/ui/dashboard_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/core/active_profile.h"
#include "app/core/app_notifiers.h"
#include "app/core/stored_url.h"
#include "app/home/dashboard_state.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"
#include "tests/support/provider.h"
#include "tests/ui/gtk_test_env.h"

namespace valdora::home {
namespace {

using testing::pumpFor;
using testing::pumpUntil;

constexpr double kUnbounded = std::numeric_limits<double>::infinity();

const char* kPlaylist =
    "#EXTM3U\n"
    "#EXTINF:-1 group-title=\"News\",News One\nhttp://127.0.0.1:1/live/1.ts\n"
    "#EXTINF:-1 group-title=\"News\",News Two\nhttp://127.0.0.1:1/live/2.ts\n"
    "#EXTINF:-1 group-title=\"Films\",Film A\nhttp://127.0.0.1:1/movie/u/p/10.mp4\n"
    "#EXTINF:-1 group-title=\"Shows\",Show S01E01\nhttp://127.0.0.1:1/series/u/p/20.mkv\n"
    "#EXTINF:-1 group-title=\"Shows\",Show S01E02\nhttp://127.0.0.1:1/series/u/p/21.mkv\n";

// Every widget under `root` with the given name, depth first.
void collect(Gtk::Widget& root, const std::string& name, std::vector<Gtk::Widget*>& out) {
    if (root.get_name() == name) {
        out.push_back(&root);
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            collect(*child, name, out);
        }
    }
}

Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    std::vector<Gtk::Widget*> found;
    collect(root, name, found);
    return found.empty() ? nullptr : found.front();
}

// The texts of every label under `root`.
void texts(Gtk::Widget& root, std::vector<std::string>& out) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&root)) {
        out.push_back(l->get_text());
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            texts(*child, out);
        }
    }
}

bool hasText(Gtk::Widget& root, const std::string& text) {
    std::vector<std::string> all;
    texts(root, all);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// A window with the themed root overlay and a navigator, as the application builds it.
struct Shell {
    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
    DashboardScreen* dashboard = nullptr;

    explicit Shell(const std::string& url) {
        window.set_default_size(1280, 720);
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        auto screen = std::make_unique<DashboardScreen>(url);
        dashboard = screen.get();
        navigator.push(std::move(screen));
        window.show_all();
    }
};

void storeProfile(const std::string& url) {
    auto& store = platform::settings();
    const std::string stored = core::_encodeUrl(url);
    ASSERT_TRUE(store.setString(core::kProfilesKey,
                                R"([{"name":"Test","url":")" + stored + R"("}])"));
    ASSERT_TRUE(store.setString(core::kActiveProfileUrlKey, stored));
}

class Dashboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::startGtk()) << "no display";
        platform::settings().remove("watch_history");
        core::appLanguage().set("en");
    }
    testing::Provider provider;
};

TEST(DashboardLayout, TileSizeFollowsTheSpaceOfTheTileArea) {
    struct Case {
        double width;
        double height;
        BigTileSize expected;
    };
    const std::vector<Case> cases = {
        {500, 300, {135, 210}},   {300, 300, {110, 210}},     {1280, 500, {220, 210}},
        {1280, 120.4, {220, 120}}, {1280, -5, {220, 0}},       {kUnbounded, kUnbounded, {220, 210}},
        {600, 150.5, {168, 151}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bigTileSize(c.width, c.height), c.expected) << c.width << " x " << c.height;
    }
}

TEST(DashboardLayout, TileTitlesUseTheLanguageIndependentUpperCase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Live", "LIVE"}, {"Canlı", "CANLI"}, {"Film", "FILM"}, {"Dizi", "DIZI"}, {"Séries", "SÉRIES"},
    };
    for (const auto& [label, expected] : cases) {
        EXPECT_EQ(tileTitle(label), expected) << label;
    }
}

TEST_F(Dashboard, PlaylistProfileLoadsToTheHomeViewWithTheCountsAndTheHistoryRow) {
    provider.put("list.m3u", kPlaylist);
    const std::string url = provider.url("/list.m3u");
    storeProfile(url);
    ASSERT_TRUE(platform::settings().setString(
        "watch_history", R"([{"name":"Film A","type":"Movie","url":")" +
                             core::_encodeStreamUrl("http://127.0.0.1:1/movie/u/p/10.mp4") +
                             R"("}])"));
    Shell shell(url);
    EXPECT_EQ(shell.dashboard->shown(), DashboardScreen::Shown::Loading);
    EXPECT_TRUE(hasText(*shell.dashboard, "Loading content, please wait..."));
    ASSERT_TRUE(pumpUntil([&] { return shell.dashboard->shown() != DashboardScreen::Shown::Loading; },
                          15000));
    ASSERT_EQ(shell.dashboard->shown(), DashboardScreen::Shown::Home);
    pumpFor(100);

    struct TileCase {
        const char* name;
        const char* title;
        std::string pill;
    };
    const std::vector<TileCase> tiles = {
        {"dashboard-tile-Live", "LIVE", "2 content"},
        {"dashboard-tile-Movie", "MOVIE", "1 content"},
        {"dashboard-tile-Series", "SERIES", "2 content"},
    };
    for (const TileCase& tile : tiles) {
        Gtk::Widget* widget = named(*shell.dashboard, tile.name);
        ASSERT_NE(widget, nullptr) << tile.name;
        EXPECT_TRUE(hasText(*widget, tile.title)) << tile.name;
        EXPECT_TRUE(hasText(*widget, tile.pill)) << tile.name;
        EXPECT_TRUE(widget->get_can_focus()) << tile.name;
    }
    EXPECT_TRUE(hasText(*shell.dashboard, "Recently Watched"));
    EXPECT_TRUE(hasText(*shell.dashboard, "Film A"));

    auto* clear = dynamic_cast<Gtk::Button*>(named(*shell.dashboard, "dashboard-clear"));
    ASSERT_NE(clear, nullptr);
    clear->clicked();
    pumpFor(50);
    EXPECT_FALSE(platform::settings().contains("watch_history"));
    EXPECT_FALSE(hasText(*shell.dashboard, "Recently Watched"));
    EXPECT_NE(named(*shell.dashboard, "dashboard-tile-Live"), nullptr);
}

TEST_F(Dashboard, EmptyTypeShowsNoCountPillAndNoHistoryShowsNoRow) {
    provider.put("live.m3u",
                 "#EXTM3U\n#EXTINF:-1 group-title=\"News\",News One\nhttp://127.0.0.1:1/live/1.ts\n");
    const std::string url = provider.url("/live.m3u");
    storeProfile(url);
    Shell shell(url);
    ASSERT_TRUE(pumpUntil([&] { return shell.dashboard->shown() == DashboardScreen::Shown::Home; },
                          15000));
    Gtk::Widget* movies = named(*shell.dashboard, "dashboard-tile-Movie");
    ASSERT_NE(movies, nullptr);
    std::vector<std::string> movieTexts;
    texts(*movies, movieTexts);
    for (const std::string& text : movieTexts) {
        EXPECT_EQ(text.find("content"), std::string::npos) << text;
    }
    EXPECT_FALSE(hasText(*shell.dashboard, "Recently Watched"));
}

TEST_F(Dashboard, NotFoundShowsTheErrorViewAndRetryLoadsAgain) {
    const std::string url = provider.url("/missing.m3u");
    storeProfile(url);
    Shell shell(url);
    ASSERT_TRUE(pumpUntil([&] { return shell.dashboard->shown() != DashboardScreen::Shown::Loading; },
                          15000));
    ASSERT_EQ(shell.dashboard->shown(), DashboardScreen::Shown::Error);
    pumpFor(50);
    const std::string error = shell.dashboard->state().fields().errorText.value_or("");
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(hasText(*shell.dashboard, error));

    // Back on the error view opens no dialog.
    shell.navigator.back();
    pumpFor(50);
    EXPECT_TRUE(engine::openOverlays(*shell.dashboard).empty());

    provider.put("missing.m3u", kPlaylist);
    auto* retry = dynamic_cast<Gtk::Button*>(named(*shell.dashboard, "dashboard-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(hasText(*retry, "Try Again"));
    retry->clicked();
    EXPECT_EQ(shell.dashboard->shown(), DashboardScreen::Shown::Loading);
    EXPECT_EQ(shell.dashboard->state().fields().loadProgress, 0);
    EXPECT_TRUE(hasText(*shell.dashboard, "0%"));
    ASSERT_TRUE(pumpUntil([&] { return shell.dashboard->shown() == DashboardScreen::Shown::Home; },
                          15000));
}

TEST_F(Dashboard, BackOnTheHomeViewAsksBeforeClosing) {
    provider.put("list.m3u", kPlaylist);
    const std::string url = provider.url("/list.m3u");
    storeProfile(url);
    Shell shell(url);
    ASSERT_TRUE(pumpUntil([&] { return shell.dashboard->shown() == DashboardScreen::Shown::Home; },
                          15000));

    // No: the dialog closes and everything stays.
    EXPECT_TRUE(shell.navigator.back());
    pumpFor(50);
    auto layers = engine::openOverlays(*shell.dashboard);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_TRUE(hasText(*layers.front(), "Exit App"));
    EXPECT_TRUE(hasText(*layers.front(), "Do you want to exit the app?"));
    auto* focus = shell.window.get_focus();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(hasText(*focus, "Yes"));
    std::vector<Gtk::Widget*> buttons;
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
        if (dynamic_cast<Gtk::Button*>(&w)) {
            buttons.push_back(&w);
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (Gtk::Widget* child : c->get_children()) {
                find(*child);
            }
        }
    };
    find(*layers.front());
    ASSERT_EQ(buttons.size(), 2u);
    static_cast<Gtk::Button*>(buttons[0])->clicked();
    pumpFor(100);
    EXPECT_TRUE(engine::openOverlays(*shell.dashboard).empty());
    EXPECT_EQ(shell.navigator.depth(), 1u);
    EXPECT_TRUE(shell.window.get_visible());

    // Yes: the window closes.
    shell.navigator.back();
    pumpFor(50);
    layers = engine::openOverlays(*shell.dashboard);
    ASSERT_EQ(layers.size(), 1u);
    buttons.clear();
    find(*layers.front());
    ASSERT_EQ(buttons.size(), 2u);
    static_cast<Gtk::Button*>(buttons[1])->clicked();
    ASSERT_TRUE(pumpUntil([&] { return !shell.window.get_visible(); }, 2000));
}

}  // namespace
}  // namespace valdora::home
