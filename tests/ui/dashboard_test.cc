// The home dashboard in a window: a stored playlist profile loads to the home view with its
// counts, a failed load shows the error view whose retry loads again, Back on the home view
// asks before it closes the application, the tiles and the recently watched row open the
// content browser or the player with the right list, and the error view leads to the profile
// editor and the profile switch; the home view's app bar holds its five actions with the downloads
// dot, and both the loading view and the app bar show the logo picture.
#include "app/home/ui/dashboard_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/base/pin_rule.h"
#include "app/base/stored_url.h"
#include "app/browser/ui/main_content_screen.h"
#include "app/core/active_profile.h"
#include "app/core/profile_appearance.h"
#include "app/home/dashboard_state.h"
#include "app/home/ui/watch_history_item.h"
#include "app/library/ui/downloads_screen.h"
#include "app/library/ui/global_search_screen.h"
#include "app/library/ui/settings_screen.h"
#include "app/media/download_records.h"
#include "app/multiview/ui/multi_view_screen.h"
#include "app/player/ui/fullscreen_player_screen.h"
#include "app/profiles/ui/welcome_screen.h"
#include "app/widgets/tv_app_bar_icon_button.h"
#include "engine/navigator.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/virtual_list_events.h"

namespace valdora::home {
namespace {

using testing::pumpFor;
using testing::pumpUntil;

// Stands for a tile area without a limit on its width or height.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Gives two live channels, one film and two episodes of a single show. The Series tile counts
// episodes, so the expected counts are 2, 1 and 2.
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
    // get_children lists a container's public children, so internal parts of a composite widget
    // are not visited. A parent comes before its children in the result.
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            collect(*child, name, out);
        }
    }
}

// Gives the first match in that order, or null when no widget has the name.
Gtk::Widget* named(Gtk::Widget& root, const std::string& name) {
    std::vector<Gtk::Widget*> found;
    collect(root, name, found);
    return found.empty() ? nullptr : found.front();
}

// The texts of every label under `root`.
void texts(Gtk::Widget& root, std::vector<std::string>& out) {
    // Unmapped and hidden labels are included, so finding a text shows that the widget exists, not
    // that it is drawn.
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
    // The whole label has to match: "2 content" is not found in a label that reads "12 content".
    return std::find(all.begin(), all.end(), text) != all.end();
}

// A window with the themed root overlay and a navigator, as the application builds it.
struct Shell {
    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
    // Borrowed from the navigator, which owns the screen. Once the dashboard has been replaced by
    // another screen, this pointer must not be used.
    DashboardScreen* dashboard = nullptr;

    explicit Shell(const std::string& url) {
        window.set_default_size(1280, 720);
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        auto screen = std::make_unique<DashboardScreen>(url);
        dashboard = screen.get();
        // The dashboard is pushed before the window is shown, so the window comes up with the
        // loading view in place.
        navigator.push(std::move(screen));
        window.show_all();
    }
};

void storeProfile(const std::string& url) {
    auto& store = platform::settings();
    // One encoded string goes into both the profile list and the active profile key, so the active
    // value equals the list entry exactly. The screens themselves take the plain address.
    const std::string stored = base::_encodeUrl(url);
    // A failed ASSERT leaves only this helper. The calling test records the failure and goes on.
    ASSERT_TRUE(
        store.setString(core::kProfilesKey, R"([{"name":"Test","url":")" + stored + R"("}])"));
    ASSERT_TRUE(store.setString(core::kActiveProfileUrlKey, stored));
}

class Dashboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::startGtk()) << "no display";
        // The tests of this fixture share one settings store, so the history and the start channel
        // of an earlier test are removed. The profile keys stay, and each test writes its own.
        platform::settings().remove("watch_history");
        platform::settings().remove("start_channel_url");
        base::appLanguage().set("en");
    }
    // A fixture member outlives the local variables of a test body, so the server is still there
    // while a test's screens are being destroyed.
    testing::Provider provider;
};

TEST(DashboardLayout, TileSizeFollowsTheSpaceOfTheTileArea) {
    struct Case {
        double width;
        double height;
        BigTileSize expected;
    };
    // The expected widths fit a third of the width less 96, kept between 110 and 220: 500 gives
    // 134.7 and so 135, 600 gives 168, 300 gives 68 and so 110. The height is rounded and kept
    // between 0 and 210, so 150.5 becomes 151 and -5 becomes 0. Unbounded space gives both upper
    // limits.
    const std::vector<Case> cases = {
        {500, 300, {135, 210}},    {300, 300, {110, 210}}, {1280, 500, {220, 210}},
        {1280, 120.4, {220, 120}}, {1280, -5, {220, 0}},   {kUnbounded, kUnbounded, {220, 210}},
        {600, 150.5, {168, 151}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bigTileSize(c.width, c.height), c.expected) << c.width << " x " << c.height;
    }
}

TEST(DashboardLayout, TileTitlesUseTheLanguageIndependentUpperCase) {
    // Turkish rules would turn the "i" of "Dizi" into a dotted capital, but the titles use a plain
    // "I" in every language. The dotless "ı" also becomes "I", and accents are kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Live", "LIVE"}, {"Canlı", "CANLI"},   {"Film", "FILM"},
        {"Dizi", "DIZI"}, {"Séries", "SÉRIES"},
    };
    for (const auto& [label, expected] : cases) {
        EXPECT_EQ(tileTitle(label), expected) << label;
    }
}

TEST_F(Dashboard, PlaylistProfileLoadsToTheHomeViewWithTheCountsAndTheHistoryRow) {
    provider.put("list.m3u", kPlaylist);
    const std::string url = provider.url("/list.m3u");
    storeProfile(url);
    // The entry's address is stored in its encoded form and belongs to "Film A" of the playlist.
    ASSERT_TRUE(platform::settings().setString(
        "watch_history", R"([{"name":"Film A","type":"Movie","url":")" +
                             base::_encodeStreamUrl("http://127.0.0.1:1/movie/u/p/10.mp4") +
                             R"("}])"));
    Shell shell(url);
    // Checked before the main loop has run again, so the load has had no chance to finish.
    EXPECT_EQ(shell.dashboard->shown(), DashboardScreen::Shown::Loading);
    EXPECT_TRUE(hasText(*shell.dashboard, "Loading content, please wait..."));
    // Waits for the end of loading, not for the home view, so that a failed load is reported by
    // the next line at once and not after the full timeout.
    ASSERT_TRUE(pumpUntil(
        [&] { return shell.dashboard->shown() != DashboardScreen::Shown::Loading; }, 15000));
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
    // Clearing removes the key itself and does not leave an empty list behind. The row goes at the
    // same time, while the tiles stay.
    EXPECT_FALSE(platform::settings().contains("watch_history"));
    EXPECT_FALSE(hasText(*shell.dashboard, "Recently Watched"));
    EXPECT_NE(named(*shell.dashboard, "dashboard-tile-Live"), nullptr);
}

TEST_F(Dashboard, EmptyTypeShowsNoCountPillAndNoHistoryShowsNoRow) {
    provider.put(
        "live.m3u",
        "#EXTM3U\n#EXTINF:-1 group-title=\"News\",News One\nhttp://127.0.0.1:1/live/1.ts\n");
    const std::string url = provider.url("/live.m3u");
    storeProfile(url);
    Shell shell(url);
    ASSERT_TRUE(
        pumpUntil([&] { return shell.dashboard->shown() == DashboardScreen::Shown::Home; }, 15000));
    Gtk::Widget* movies = named(*shell.dashboard, "dashboard-tile-Movie");
    ASSERT_NE(movies, nullptr);
    std::vector<std::string> movieTexts;
    texts(*movies, movieTexts);
    // Searches inside each text, which also catches a pill such as "0 content". hasText would only
    // rule out one exact wording.
    for (const std::string& text : movieTexts) {
        EXPECT_EQ(text.find("content"), std::string::npos) << text;
    }
    EXPECT_FALSE(hasText(*shell.dashboard, "Recently Watched"));
}

TEST_F(Dashboard, NotFoundShowsTheErrorViewAndRetryLoadsAgain) {
    const std::string url = provider.url("/missing.m3u");
    storeProfile(url);
    Shell shell(url);
    ASSERT_TRUE(pumpUntil(
        [&] { return shell.dashboard->shown() != DashboardScreen::Shown::Loading; }, 15000));
    ASSERT_EQ(shell.dashboard->shown(), DashboardScreen::Shown::Error);
    pumpFor(50);
    // Checked after the loop has run, since the focus is set once the view is up.
    EXPECT_EQ(shell.window.get_focus(), named(*shell.dashboard, "dashboard-retry"))
        << "the error view opens with the focus on Try Again";
    const std::string error = shell.dashboard->state().fields().errorText.value_or("");
    // The text must not be empty before it is looked for, because an empty string would match any
    // empty label.
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(hasText(*shell.dashboard, error));

    // Back on the error view opens no dialog.
    shell.navigator.back();
    pumpFor(50);
    EXPECT_TRUE(engine::openOverlays(*shell.dashboard).empty());

    // The playlist now appears under the address that failed before, so the retry can succeed
    // without any change to the profile.
    provider.put("missing.m3u", kPlaylist);
    auto* retry = dynamic_cast<Gtk::Button*>(named(*shell.dashboard, "dashboard-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(hasText(*retry, "Try Again"));
    retry->clicked();
    // The click itself brings back the loading view with progress 0. All three checks run before
    // the loop does, so no new progress can have arrived.
    EXPECT_EQ(shell.dashboard->shown(), DashboardScreen::Shown::Loading);
    EXPECT_EQ(shell.dashboard->state().fields().loadProgress, 0);
    EXPECT_TRUE(hasText(*shell.dashboard, "0%"));
    ASSERT_TRUE(
        pumpUntil([&] { return shell.dashboard->shown() == DashboardScreen::Shown::Home; }, 15000));
}

TEST_F(Dashboard, BackOnTheHomeViewAsksBeforeClosing) {
    provider.put("list.m3u", kPlaylist);
    const std::string url = provider.url("/list.m3u");
    storeProfile(url);
    Shell shell(url);
    ASSERT_TRUE(
        pumpUntil([&] { return shell.dashboard->shown() == DashboardScreen::Shown::Home; }, 15000));

    // No: the dialog closes and everything stays.
    EXPECT_TRUE(shell.navigator.back());
    pumpFor(50);
    auto layers = engine::openOverlays(*shell.dashboard);
    // Exactly one layer has to be open, as the texts and buttons below are taken from the first.
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_TRUE(hasText(*layers.front(), "Exit App"));
    EXPECT_TRUE(hasText(*layers.front(), "Do you want to exit the app?"));
    auto* focus = shell.window.get_focus();
    ASSERT_NE(focus, nullptr);
    // The focused widget is the button and the text sits on a label inside it, so the search
    // starts at the button.
    EXPECT_TRUE(hasText(*focus, "Yes"));
    std::vector<Gtk::Widget*> buttons;
    // A std::function is used because the lambda calls itself by name, which a lambda held in an
    // auto variable cannot do. It adds to `buttons`, which has to be cleared before each further
    // search.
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
    // The buttons are gathered in tree order: index 0 declines and index 1 confirms.
    static_cast<Gtk::Button*>(buttons[0])->clicked();
    pumpFor(100);
    EXPECT_TRUE(engine::openOverlays(*shell.dashboard).empty());
    // The answer No leaves the dashboard as the only route and the window open.
    EXPECT_EQ(shell.navigator.depth(), 1u);
    EXPECT_TRUE(shell.window.get_visible());

    // Yes: the window closes.
    shell.navigator.back();
    pumpFor(50);
    layers = engine::openOverlays(*shell.dashboard);
    ASSERT_EQ(layers.size(), 1u);
    // The second Back builds a new dialog. The pointers from the first belong to widgets that are
    // gone, so the list is emptied and filled again.
    buttons.clear();
    find(*layers.front());
    ASSERT_EQ(buttons.size(), 2u);
    static_cast<Gtk::Button*>(buttons[1])->clicked();
    // Closing hides the window. The object itself belongs to the Shell and can still be asked.
    ASSERT_TRUE(pumpUntil([&] { return !shell.window.get_visible(); }, 2000));
}

// A small catalogue as the loader leaves it: two live channels, a movie and an episode.
catalogue::Catalogue handoffCatalogue() {
    using catalogue::ChannelRecord;
    // The types are mixed so that a position in the whole catalogue differs from one among the
    // live records: "News Two" is at 3 in the catalogue and at 1 in the live list. The last two
    // records share an address to test which of them is chosen.
    return std::make_shared<const std::vector<ChannelRecord>>(std::vector<ChannelRecord>{
        {{"name", "Film A"}, {"url", "http://h/movie/10.mp4"}, {"type", "Movie"}},
        {{"name", "News One"}, {"url", "http://h/live/1.ts"}, {"type", "Live"}},
        {{"name", "Show S01E01"}, {"url", "http://h/series/20.mkv"}, {"type", "Series"}},
        {{"name", "News Two"}, {"url", "http://h/live/2.ts"}, {"type", "Live"}},
        {{"name", "News Two again"}, {"url", "http://h/live/2.ts"}, {"type", "Live"}},
    });
}

std::vector<std::string> names(const std::vector<catalogue::ChannelRecord>& records) {
    std::vector<std::string> out;
    for (const auto& record : records) {
        out.emplace_back(record.get("name"));
    }
    return out;
}

TEST(DashboardHandoff, StartChannelOpensTheLiveListAtItsFirstRecordOrNothing) {
    struct Case {
        // Nothing means that the key is absent, while an empty string is a stored value. Both lead
        // to the content browser.
        std::optional<std::string> stored;
        std::optional<int> expectedIndex;  // nothing: the content browser opens instead
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"http://h/live/1.ts", 0},
        {"http://h/live/2.ts", 1},                // the first of two records with that address
        {"http://h/movie/10.mp4", std::nullopt},  // only a movie has it
        {"http://h/live/9.ts", std::nullopt},
        {"", std::nullopt},
    };
    auto& store = platform::settings();
    const catalogue::Catalogue channels = handoffCatalogue();
    for (const Case& c : cases) {
        if (c.stored) {
            ASSERT_TRUE(store.setString("start_channel_url", *c.stored));
        } else {
            // The store keeps its values between cases, so an absent key has to be made absent.
            store.remove("start_channel_url");
        }
        std::optional<PlayerHandoff> handoff = startChannelHandoff(channels, store);
        // Once both sides agree on having a value, the expected index can be read below without a
        // check of its own.
        ASSERT_EQ(handoff.has_value(), c.expectedIndex.has_value()) << c.stored.value_or("(none)");
        if (handoff) {
            EXPECT_EQ(handoff->initialIndex, *c.expectedIndex) << *c.stored;
            // The list holds the live records in catalogue order, including the second one with a
            // repeated address. The film and the episode are left out, so the index counts live
            // records only.
            EXPECT_EQ(names(handoff->channels),
                      (std::vector<std::string>{"News One", "News Two", "News Two again"}));
            EXPECT_FALSE(handoff->startPosition.has_value());
        }
    }
    // The store is shared with later tests, and a start channel left here would change what the
    // Live tile opens.
    store.remove("start_channel_url");
}

TEST(DashboardHandoff, HistoryEntryPlaysInTheCatalogueOrAloneFromItsResumePosition) {
    auto& store = platform::settings();
    const catalogue::Catalogue channels = handoffCatalogue();
    const std::string gone = "http://h/movie/99.mp4";
    const std::string goneHash = std::to_string(base::urlHashCode(gone));
    // Two ways to a resume position are prepared: one under a number that the entry carries
    // itself, one under the hash of the plain address. The position of the episode's address is
    // removed, so that the first case can only succeed through the number 777.
    ASSERT_TRUE(store.setInt("pos_777", 1234));
    ASSERT_TRUE(store.setInt("pos_" + goneHash, 95));
    store.remove("pos_" + std::to_string(base::urlHashCode("http://h/series/20.mkv")));

    // Builds a history entry with the encoded address first, followed by the given members in
    // their order.
    auto entry = [](const std::string& url, std::vector<std::pair<std::string, std::string>> more) {
        WatchHistoryEntry e;
        e.members.emplace_back("url", base::_encodeStreamUrl(url));
        for (auto& member : more) {
            e.members.push_back(std::move(member));
        }
        return e;
    };

    // In the catalogue: the whole catalogue at its index, resumed through its "urlHash".
    PlayerHandoff inCatalogue =
        historyHandoff(channels, entry("http://h/series/20.mkv", {{"urlHash", "777"}}), store);
    // Unlike the start channel, a history entry hands over the catalogue unfiltered, so the
    // episode keeps its catalogue index 2 among five records.
    EXPECT_EQ(inCatalogue.channels.size(), channels->size());
    EXPECT_EQ(inCatalogue.initialIndex, 2);
    EXPECT_EQ(inCatalogue.startPosition, std::chrono::seconds(1234));

    // Without "urlHash" the hash of the plain address finds the position; none stored is 0 s.
    PlayerHandoff noPosition = historyHandoff(channels, entry("http://h/series/20.mkv", {}), store);
    // The position holds a value of zero seconds here and is not empty, in contrast to the start
    // channel's handoff.
    EXPECT_EQ(noPosition.startPosition, std::chrono::seconds(0));

    // Gone from the catalogue: one record made of the entry, with the plain address.
    PlayerHandoff alone = historyHandoff(
        channels, entry(gone, {{"name", "Old Film"}, {"type", "Movie"}, {"episodeInfo", ""}}),
        store);
    // An address that the catalogue no longer has still plays, as a list of one, so the index has
    // to be 0.
    ASSERT_EQ(alone.channels.size(), 1u);
    EXPECT_EQ(alone.initialIndex, 0);
    EXPECT_EQ(alone.channels[0].get("url"), gone);
    EXPECT_EQ(alone.channels[0].get("name"), "Old Film");
    EXPECT_EQ(alone.channels[0].get("type"), "Movie");
    // A member with an empty value is carried over too, so the record has it even though there is
    // nothing in it.
    EXPECT_TRUE(alone.channels[0].has("episodeInfo"));
    // The entry has no "urlHash", so the 95 seconds are found through the hash of the plain
    // address.
    EXPECT_EQ(alone.startPosition, std::chrono::seconds(95));
}

// The widget named `name` under `root` as a button, clicked.
void clickNamed(Gtk::Widget& root, const std::string& name) {
    // The cast gives null both for a missing widget and for one that is not a button, and the name
    // in the message tells which was wanted. The ASSERT ends only this helper, so the caller goes
    // on.
    auto* button = dynamic_cast<Gtk::Button*>(named(root, name));
    ASSERT_NE(button, nullptr) << name;
    button->clicked();
}

template <typename T>
T* topAs(engine::Navigator& navigator) {
    // Null when the top screen is of another type, which lets the tests check for a kind of screen
    // by comparing with null.
    return dynamic_cast<T*>(navigator.top());
}

TEST_F(Dashboard, TilesAndHistoryOpenTheBrowserOrThePlayer) {
    provider.put("list.m3u", kPlaylist);
    const std::string url = provider.url("/list.m3u");
    storeProfile(url);
    ASSERT_TRUE(platform::settings().setString(
        "watch_history", R"([{"name":"Film A","type":"Movie","url":")" +
                             base::_encodeStreamUrl("http://127.0.0.1:1/movie/u/p/10.mp4") +
                             R"("}])"));
    // The navigator sits in no window, so a player pushed onto it never starts playing.
    engine::Navigator navigator;
    auto screen = std::make_unique<DashboardScreen>(url);
    DashboardScreen* dashboard = screen.get();
    navigator.push(std::move(screen));
    ASSERT_TRUE(
        pumpUntil([&] { return dashboard->shown() == DashboardScreen::Shown::Home; }, 15000));
    pumpFor(50);

    struct Case {
        const char* tile;
        std::optional<std::string> startChannel;
        bool opensPlayer;
    };
    // A start channel stays in the store once it is set, so the cases without one come first. The
    // film's address leads to the browser because only live records count as start channels, and
    // the second live channel leads to the player.
    const Case cases[] = {
        {"dashboard-tile-Movie", std::nullopt, false},
        {"dashboard-tile-Series", std::nullopt, false},
        {"dashboard-tile-Live", std::nullopt, false},
        {"dashboard-tile-Live", "http://127.0.0.1:1/movie/u/p/10.mp4", false},
        {"dashboard-tile-Live", "http://127.0.0.1:1/live/2.ts", true},
    };
    for (const Case& c : cases) {
        if (c.startChannel) {
            ASSERT_TRUE(platform::settings().setString("start_channel_url", *c.startChannel));
        }
        clickNamed(*dashboard, c.tile);
        // Each tile pushes exactly one screen over the dashboard. The pop at the end of the turn
        // brings the depth back to 1 for the next case.
        ASSERT_EQ(navigator.depth(), 2u) << c.tile;
        if (c.opensPlayer) {
            EXPECT_NE(topAs<player::FullscreenPlayerScreen>(navigator), nullptr) << c.tile;
        } else {
            EXPECT_NE(topAs<browser::MainContentScreen>(navigator), nullptr) << c.tile;
        }
        navigator.pop();
    }

    // A click on a recently watched entry opens the player.
    std::vector<Gtk::Widget*> items;
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
        if (dynamic_cast<WatchHistoryItem*>(&w)) {
            items.push_back(&w);
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&w)) {
            for (Gtk::Widget* child : container->get_children()) {
                find(*child);
            }
        }
    };
    find(*dashboard);
    ASSERT_EQ(items.size(), 1u);
    // The event is sent straight to the item's signal, because without a window no real pointer
    // event could reach it. Only the type and the button are filled in, and the other fields are
    // zero.
    GdkEventButton release{};
    release.type = GDK_BUTTON_RELEASE;
    release.button = GDK_BUTTON_PRIMARY;
    gboolean handled = FALSE;
    g_signal_emit_by_name(items.front()->gobj(), "button-release-event", &release, &handled);
    // The handler's return value arrives in `handled`. True means that the item took the click and
    // it goes no further.
    EXPECT_TRUE(handled);
    ASSERT_EQ(navigator.depth(), 2u);
    EXPECT_NE(topAs<player::FullscreenPlayerScreen>(navigator), nullptr);
    navigator.pop();
    pumpFor(50);
    // The dashboard was only covered, not rebuilt, so it is the same object again.
    EXPECT_EQ(navigator.top(), dashboard);
}

// A server that stops sending after the head keeps the loading view up: its back arrow and the
// back key lead to the profile editor, as in the error view.
TEST_F(Dashboard, AStalledLoadCanBeLeftByTheBackArrowOrTheBackKey) {
    provider.put("stalled.m3u", kPlaylist);
    const std::string url = provider.url("/stalled.m3u?stall_after=10");
    storeProfile(url);
    // Each way runs on a Shell of its own, because leaving replaces the dashboard and there is
    // nothing to leave a second time.
    const std::function<void(Shell&)> ways[] = {
        [](Shell& shell) { clickNamed(*shell.dashboard, "dashboard-loading-back"); },
        [](Shell& shell) { EXPECT_TRUE(shell.navigator.back()); }};
    for (const auto& leave : ways) {
        Shell shell(url);
        // Progress above 0 shows that part of the answer has arrived, so the load is left while it
        // is under way and not before it began.
        ASSERT_TRUE(
            pumpUntil([&] { return shell.dashboard->state().fields().loadProgress > 0; }, 15000));
        EXPECT_EQ(shell.dashboard->shown(), DashboardScreen::Shown::Loading);
        leave(shell);
        // A depth of 1 means that the editor replaced the dashboard and was not pushed over it.
        // From here on `shell.dashboard` is no longer valid.
        EXPECT_EQ(shell.navigator.depth(), 1u);
        EXPECT_NE(topAs<profiles::WelcomeScreen>(shell.navigator), nullptr);
        // Gives what is left of the abandoned load a chance to run while the Shell still exists.
        pumpFor(100);
    }
}

TEST_F(Dashboard, ErrorViewLeadsToTheEditorAndTheProfileSwitch) {
    const std::string url = provider.url("/missing.m3u");
    provider.put("other.m3u", kPlaylist);
    const std::string other = provider.url("/other.m3u");
    // The first profile's playlist does not exist, and the second one's does but is guarded. Its
    // PIN is stored as a hash, so the digits typed below are compared through the hash.
    ASSERT_TRUE(platform::settings().setString(
        core::kProfilesKey, R"([{"name":"Broken","url":")" + base::_encodeUrl(url) +
                                R"("},{"name":"Other","url":")" + base::_encodeUrl(other) +
                                R"(","pin":")" + base::_hashPin("2468") + R"("}])"));
    ASSERT_TRUE(platform::settings().setString(core::kActiveProfileUrlKey, base::_encodeUrl(url)));

    // Both controls lead to the same editor, and each replaces the dashboard, so every turn needs
    // a new Shell.
    for (const char* control : {"dashboard-edit", "dashboard-error-back"}) {
        Shell shell(url);
        ASSERT_TRUE(pumpUntil(
            [&] { return shell.dashboard->shown() == DashboardScreen::Shown::Error; }, 15000));
        pumpFor(20);
        clickNamed(*shell.dashboard, control);
        EXPECT_EQ(shell.navigator.depth(), 1u) << control;
        EXPECT_NE(topAs<profiles::WelcomeScreen>(shell.navigator), nullptr) << control;
    }

    // Switch Profile: the profile manager replaces the dashboard; a guarded profile opens on its
    // PIN only.
    Shell shell(url);
    ASSERT_TRUE(pumpUntil([&] { return shell.dashboard->shown() == DashboardScreen::Shown::Error; },
                          15000));
    pumpFor(20);
    clickNamed(*shell.dashboard, "dashboard-switch");
    ASSERT_EQ(shell.navigator.depth(), 1u);
    engine::Screen* picker = shell.navigator.top();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->get_name(), "account-screen");
    pumpFor(50);
    EXPECT_TRUE(hasText(*picker, "Broken"));
    std::vector<Gtk::Widget*> tiles;
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
        // A tile is found by the profile name somewhere inside a button, since the name is a label
        // below it.
        if (auto* button = dynamic_cast<Gtk::Button*>(&w); button && hasText(*button, "Other")) {
            tiles.push_back(button);
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&w)) {
            for (Gtk::Widget* child : container->get_children()) {
                find(*child);
            }
        }
    };
    find(*picker);
    ASSERT_EQ(tiles.size(), 1u);
    // Opens the PIN dialog by a click on the tile and presses the keys by their widget names, so
    // '2' becomes "pin-key-2". No confirming key follows: the fourth digit completes the entry.
    auto typePin = [&](const std::string& digits) {
        static_cast<Gtk::Button*>(tiles.front())->clicked();
        ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(*picker).empty(); }, 2000));
        for (char digit : digits) {
            // The dialog is looked up again for each digit, as the loop runs between the presses.
            clickNamed(*engine::openOverlays(*picker).back(), std::string("pin-key-") + digit);
            pumpFor(5);
        }
    };
    typePin("1111");
    // The message marks the end of the failed attempt. Only then can the checks that the picker
    // and the active profile are unchanged mean anything.
    ASSERT_TRUE(pumpUntil([&] { return engine::shownSnackBar(*picker) != nullptr; }, 2000));
    EXPECT_EQ(shell.navigator.top(), picker);
    EXPECT_EQ(platform::settings().getString(core::kActiveProfileUrlKey), base::_encodeUrl(url));
    typePin("2468");
    // The right PIN replaces the picker with a new dashboard, so `picker` and `tiles` must not be
    // used below.
    ASSERT_TRUE(
        pumpUntil([&] { return dynamic_cast<DashboardScreen*>(shell.navigator.top()); }, 2000));
    auto* opened = dynamic_cast<DashboardScreen*>(shell.navigator.top());
    // The screen holds the plain address, while the store holds the encoded one.
    EXPECT_EQ(opened->url(), other);
    EXPECT_EQ(shell.navigator.depth(), 1u);
    EXPECT_EQ(platform::settings().getString(core::kActiveProfileUrlKey), base::_encodeUrl(other));
    // Either outcome will do. The wait only lets the load end before the Shell is destroyed.
    ASSERT_TRUE(
        pumpUntil([&] { return opened->shown() != DashboardScreen::Shown::Loading; }, 15000));
}

// The app-bar buttons under `root`, in the order they stand.
std::vector<widgets::TvAppBarIconButton*> appBarButtons(Gtk::Widget& root) {
    std::vector<widgets::TvAppBarIconButton*> out;
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
        if (auto* button = dynamic_cast<widgets::TvAppBarIconButton*>(&w)) {
            out.push_back(button);
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&w)) {
            for (Gtk::Widget* child : container->get_children()) {
                find(*child);
            }
        }
    };
    find(root);
    return out;
}

TEST_F(Dashboard, AppBarHoldsItsActionsInOrderAndTheDownloadsDotFollowsTheTransfers) {
    provider.put("list.m3u", kPlaylist);
    const std::string url = provider.url("/list.m3u");
    storeProfile(url);
    Shell shell(url);
    ASSERT_TRUE(
        pumpUntil([&] { return shell.dashboard->shown() == DashboardScreen::Shown::Home; }, 15000));
    pumpFor(50);

    struct Action {
        const char* name;
        std::optional<std::string> tooltip;
    };
    // The order is that of the app bar, and the rest of the test picks buttons by these positions:
    // 0 favourites, 1 multi-view, 2 downloads, 3 search, 4 settings, 5 profiles. An entry without
    // a text expects a button with no tooltip at all.
    const std::vector<Action> expected = {
        {"dashboard-favourites", std::nullopt}, {"dashboard-multiview", "Multi-View"},
        {"dashboard-downloads", "Downloads"},   {"dashboard-search", std::nullopt},
        {"dashboard-settings", std::nullopt},   {"dashboard-profiles", "My Profiles"},
    };
    std::vector<widgets::TvAppBarIconButton*> buttons = appBarButtons(*shell.dashboard);
    ASSERT_EQ(buttons.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(buttons[i]->get_name(), expected[i].name) << i;
        if (expected[i].tooltip) {
            EXPECT_EQ(buttons[i]->get_tooltip_text(), *expected[i].tooltip) << expected[i].name;
        } else {
            EXPECT_FALSE(buttons[i]->get_has_tooltip()) << expected[i].name;
        }
        EXPECT_TRUE(buttons[i]->get_mapped()) << expected[i].name;
    }
    EXPECT_TRUE(buttons[0]->iconColor() == Gdk::RGBA("#FF4081")) << "Favourites in pink";

    // The dot is shown while any transfer runs, at the button's top-right corner.
    Gtk::Widget* dot = named(*shell.dashboard, "dashboard-downloads-dot");
    // The dot exists from the start and is only hidden, so this one pointer can be watched through
    // the whole transfer.
    ASSERT_NE(dot, nullptr);
    EXPECT_FALSE(dot->get_visible());
    // Only a record of a transfer is registered and nothing is downloaded. Its id "d1" is what
    // takes it out again.
    media::_registerActiveDownload(std::make_shared<media::ActiveDownload>(
        media::ActiveDownload{"d1", "Film A", std::make_shared<media::ProgressNotifier>(), {}}));
    // A GTK widget reports a width of 1 until it has been given its space, so a larger value shows
    // that the layout is done and the size can be measured.
    ASSERT_TRUE(
        pumpUntil([&] { return dot->get_mapped() && dot->get_allocated_width() > 1; }, 2000));
    EXPECT_EQ(dot->get_allocated_width(), 10);
    EXPECT_EQ(dot->get_halign(), Gtk::ALIGN_END);
    EXPECT_EQ(dot->get_valign(), Gtk::ALIGN_START);
    // The register of transfers is not part of the Shell, so the record has to be removed here
    // both to hide the dot and to leave nothing for later tests.
    media::_unregisterActiveDownload("d1");
    ASSERT_TRUE(pumpUntil([&] { return !dot->get_visible(); }, 2000));

    // Downloads opens the downloads page.
    buttons[2]->clicked();
    ASSERT_NE(topAs<library::DownloadsScreen>(shell.navigator), nullptr);
    shell.navigator.pop();
    pumpFor(20);

    // Multi-View opens the multi-view on the loaded catalogue.
    buttons[1]->clicked();
    pumpFor(20);
    auto* multiView = topAs<multiview::MultiViewScreen>(shell.navigator);
    ASSERT_NE(multiView, nullptr);
    // The multi-view is compared with the dashboard's catalogue by the number of records.
    EXPECT_EQ(multiView->state().channels().size(),
              shell.dashboard->state().fields().channels->size());
    shell.navigator.pop();
    pumpFor(20);

    // Favourites opens the content browser of the favourites, Search the global search and
    // Settings the settings hub.
    for (widgets::TvAppBarIconButton* action : {buttons[3], buttons[4]}) {
        action->clicked();
        pumpFor(20);
        if (action->get_name() == "dashboard-search") {
            EXPECT_NE(topAs<library::GlobalSearchScreen>(shell.navigator), nullptr);
            shell.navigator.pop();
        } else if (action->get_name() == "dashboard-settings") {
            EXPECT_NE(topAs<library::SettingsScreen>(shell.navigator), nullptr);
            shell.navigator.pop();
        }
        pumpFor(20);
        EXPECT_EQ(shell.navigator.top(), shell.dashboard) << action->get_name();
        EXPECT_TRUE(engine::openOverlays(*shell.dashboard).empty()) << action->get_name();
    }
    buttons[0]->clicked();
    auto* browser = topAs<browser::MainContentScreen>(shell.navigator);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->state().mode, "Favs");
    EXPECT_EQ(shell.navigator.depth(), 2u);
    shell.navigator.pop();
    pumpFor(20);

    // The profile action replaces the dashboard with the profile manager.
    EXPECT_EQ(buttons[5]->get_accessible()->get_name(), "My Profiles");
    buttons[5]->clicked();
    pumpFor(20);
    ASSERT_NE(shell.navigator.top(), nullptr);
    EXPECT_EQ(shell.navigator.top()->get_name(), "account-screen");
    EXPECT_EQ(shell.navigator.depth(), 1u);
}

// How much of `widget`, drawn on its own, is covered and how much of it is amber.
struct Coverage {
    double opaque = 0;
    double amber = 0;
};
Coverage drawnCoverage(Gtk::Widget& widget) {
    const int w = widget.get_allocated_width();
    const int h = widget.get_allocated_height();
    // A new ARGB surface is fully transparent, so what the widget does not paint, such as cut
    // corners, keeps an alpha of 0.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    gtk_widget_draw(widget.gobj(), Cairo::Context::create(surface)->cobj());
    // Drawing may still be pending in cairo, and the pixel memory may be read only after the
    // flush.
    surface->flush();
    int opaque = 0, amber = 0;
    for (int y = 0; y < h; ++y) {
        // A row can take more bytes than its pixels need, so the stride is used and not four times
        // the width.
        const unsigned char* row = surface->get_data() + y * surface->get_stride();
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = row + x * 4;  // B, G, R, A (premultiplied)
            // The comparison adds 1 or 0. Pixels that are only partly covered, as along a smoothed
            // edge, count only when their alpha is above 200.
            opaque += p[3] > 200;
            // Strong red, medium green and little blue: the focus colour #FFC107, which is 255,
            // 193, 7, passes, and white fails on its blue.
            amber += p[3] > 200 && p[2] > 200 && p[1] > 110 && p[0] < 90;
        }
    }
    // At least 1, so that a widget without an area gives 0 and no division by zero. Being a
    // double, it also keeps the divisions below from cutting the shares to whole numbers.
    const double all = std::max(1, w * h);
    return {opaque / all, amber / all};
}

TEST_F(Dashboard, LoadingViewAndAppBarShowTheLogoPicture) {
    GBytes* picture = g_resources_lookup_data("/org/valdora/valdora_iptv_player/logo.png",
                                              G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    ASSERT_NE(picture, nullptr) << "the logo is compiled into the application";
    // The lookup hands over a reference of its own. Only the presence of the picture matters, so
    // it is given back at once.
    g_bytes_unref(picture);

    provider.put("slow.m3u", kPlaylist);
    // The answer is held back so that the loading view stays long enough for its logo to be laid
    // out and measured.
    const std::string url = provider.url("/slow.m3u?delay_head=1500");
    storeProfile(url);
    Shell shell(url);
    struct Case {
        DashboardScreen::Shown view;
        int size;
    };
    // The loading view has to come first, since one Shell passes through both views in a single
    // load. The logo is 56 wide and high there and 32 in the app bar.
    for (const Case& c :
         {Case{DashboardScreen::Shown::Loading, 56}, Case{DashboardScreen::Shown::Home, 32}}) {
        ASSERT_TRUE(pumpUntil([&] { return shell.dashboard->shown() == c.view; }, 15000));
        Gtk::Widget* logo = nullptr;
        ASSERT_TRUE(pumpUntil(
            [&] {
                // Both views use the same widget name, so the logo is looked up anew on each turn
                // until the one on show has its size.
                logo = named(*shell.dashboard, "dashboard-logo");
                return logo && logo->get_mapped() && logo->get_allocated_width() > 1;
            },
            2000))
            << c.size;
        EXPECT_EQ(logo->get_allocated_width(), c.size);
        EXPECT_EQ(logo->get_allocated_height(), c.size);
        // A picture with rounded corners: mostly covered, amber in part, not a flat square.
        Coverage drawn = drawnCoverage(*logo);
        // A full square would give 1. As an example, corners rounded by 8 on a square of 32 would
        // leave out about 55 of 1024 pixels and give 0.95, which lies between the limits.
        EXPECT_GT(drawn.opaque, 0.8) << c.size;
        EXPECT_LT(drawn.opaque, 0.99) << c.size;
        // Some amber shows that the picture was drawn, and less than half of it shows that the
        // area is not just filled with the colour.
        EXPECT_GT(drawn.amber, 0.03) << c.size;
        EXPECT_LT(drawn.amber, 0.5) << c.size;
    }
}

TEST(TvAppBarIconButtonTest, KeysAndPointerRunTheActionAndFocusTurnsTheIconAmber) {
    ASSERT_TRUE(testing::startGtk());
    const Gdk::RGBA grey("#B0BEC5");
    // Declared before the button whose action refers to it, so it outlives that button.
    int pressed = 0;
    Gtk::Window window;
    Gtk::Box row;
    widgets::TvAppBarIconButton plain({"search", 0xE8B6}, grey, 28, std::nullopt,
                                      [&] { ++pressed; });
    // The empty braces give this button no action, which the end of the test relies on.
    widgets::TvAppBarIconButton tipped({"grid_view", 0xE9B0}, grey, 28, std::string("Multi-View"),
                                       {});
    row.pack_start(plain, false, false);
    row.pack_start(tipped, false, false);
    window.add(row);
    window.show_all();
    pumpFor(50);

    EXPECT_FALSE(plain.focused());
    EXPECT_TRUE(plain.iconColor() == grey);
    EXPECT_FALSE(plain.get_has_tooltip());
    EXPECT_EQ(tipped.get_tooltip_text(), "Multi-View");

    testing::activate(window);
    plain.grab_focus();
    // The button learns of the focus through an event, so the colour is checked only after the
    // loop has delivered it.
    ASSERT_TRUE(pumpUntil([&] { return plain.focused(); }, 2000));
    EXPECT_TRUE(plain.iconColor() == Gdk::RGBA("#FFC107"));
    // The key goes to the window, which passes it to the focused button, so this also tests the
    // way from the keyboard to the action.
    testing::tapKey(window, GDK_KEY_Return);
    EXPECT_TRUE(pumpUntil([&] { return pressed == 1; }, 2000));
    plain.clicked();
    // clicked() runs the action before it returns, so no waiting is needed, unlike for the key.
    // The count goes from 1 to 2.
    EXPECT_EQ(pressed, 2);

    // A button without an action does nothing when pressed; the focus leaves the first one.
    tipped.grab_focus();
    tipped.clicked();
    // The colour falls back to grey only after the first button has been told that it lost the
    // focus.
    EXPECT_TRUE(pumpUntil([&] { return !plain.focused(); }, 2000));
    EXPECT_TRUE(plain.iconColor() == grey);
    // Still 2: the press on the second button neither failed nor reached the first one's action.
    EXPECT_EQ(pressed, 2);
}

}  // namespace
}  // namespace valdora::home
