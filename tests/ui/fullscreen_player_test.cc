// The full-screen player in a window under Xvfb, playing small files made by ffmpeg and served by
// the test provider: a movie opens full screen, resumes at its stored position, saves its
// position and enters the watch history; a broken stream shows the error view; the overlays
// answer real pointer presses and drags, the download button downloads the entry and
// subtitles show as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/base/stored_url.h"
#include "app/core/ui/valdora_app.h"
#include "app/media/download_engine.h"
#include "app/media/playback_history.h"
#include "app/player/ui/controls_bar.h"
#include "app/player/ui/fullscreen_player_screen.h"
#include "app/player/ui/player_actions.h"
#include "app/widgets/app_host.h"
#include "app/widgets/mpv_player.h"
#include "engine/navigator.h"
#include "engine/plugin_services.h"
#include "engine/view.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "plugins/video_output/video_output_plugin.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"
#include "tests/support/virtual_list_events.h"

namespace valdora::player {
namespace {

using catalogue::ChannelRecord;
using testing::pumpFor;
using testing::pumpUntil;

class RecordingWindowManager : public engine::WindowManager {
public:
    bool fullScreen = false;
    std::vector<bool> requests;

    platform::Task<void> ensureInitialized() override { co_return; }
    platform::Task<bool> isFullScreen() override { co_return fullScreen; }
    platform::Task<void> setFullScreen(bool value) override {
        requests.push_back(value);
        fullScreen = value;
        co_return;
    }
};

// One window with a route stack, the video output and a recording window control.
class PlayerWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!testing::startGtk()) {
            return;
        }
        std::string dir = testing::makeTempDir("media");
        movieFile = new std::string(dir + "/movie.mkv");
        std::string command =
            "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x120:rate=10 -t 90 "
            "-c:v mpeg4 -g 10 -q:v 8 -y '" +
            *movieFile + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        subtitledFile = new std::string(dir + "/subtitled.mkv");
        std::string srt = dir + "/lines.srt";
        testing::writeAll(srt, "1\n00:00:00,000 --> 00:01:00,000\nHello subtitle\n");
        command = "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x120:rate=10 -i '" + srt +
                  "' -t 60 -map 0:v -map 1:s -c:v mpeg4 -q:v 8 -c:s srt -disposition:s:0 default "
                  "-y '" +
                  *subtitledFile + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void SetUp() override {
        ASSERT_TRUE(testing::startGtk()) << "no display";
        FullscreenPlayerScreen::setExtraPlayerOptions({{"ao", "null"}});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(480, 320);
        view = engine::View::create(std::make_shared<engine::Project>());
        view->setEntry([](engine::View*, int, const char* const*) { return 0; });
        window->add(*view);
        video_output_plugin_register_with_registrar(
            view->pluginRegistry().registrarFor(engine::kVideoOutputPlugin).get());
        windowManager = std::make_shared<RecordingWindowManager>();
        view->pluginRegistry().registrarFor(engine::kWindowManagerPlugin)->provide(windowManager);
        widgets::setHostView(view);
        // The player's spinners, badges and fades come from the style sheet.
        core::ValdoraApp::applyTheme();
        view->setRoot(navigator);
        navigator.push(std::make_unique<engine::Screen>());
        window->show_all();
        provider.put("movie.mkv", testing::readAll(*movieFile));
        provider.put("broken.mkv", std::string(200000, 'x'));
    }

    void TearDown() override {
        while (navigator.pop()) {
        }
        // Released players finish their teardown off the main loop.
        pumpFor(300);
        window->remove();
        widgets::setHostView(nullptr);
        window.reset();
    }

    FullscreenPlayerScreen& open(std::vector<ChannelRecord> channels) {
        auto screen = std::make_unique<FullscreenPlayerScreen>(std::move(channels), 0);
        auto* raw = screen.get();
        navigator.push(std::move(screen));
        return *raw;
    }

    static double timePos(FullscreenPlayerScreen& screen) {
        auto* player = dynamic_cast<widgets::MpvPlayer*>(screen.controller().player());
        if (!player) {
            return -1;
        }
        auto text = player->propertyText("time-pos");
        if (!platform::runUntilDone(text, 1000)) {
            return -1;
        }
        try {
            return std::stod(text.result());
        } catch (...) {
            return -1;
        }
    }

    // A press, move (button held) or release at (x, y) of the screen, dispatched by GTK as the
    // window system would deliver it to the screen's pointer window.
    void pointer(FullscreenPlayerScreen& screen, GdkEventType type, double x, double y) {
        Gtk::Widget& area = screen.pointerArea();
        if (type != GDK_MOTION_NOTIFY) {
            testing::sendButton(area, x, y, type == GDK_BUTTON_PRESS);
        } else {
            GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
            event->motion.window = GDK_WINDOW(g_object_ref(area.get_window()->gobj()));
            event->motion.x = x;
            event->motion.y = y;
            event->motion.state = GDK_BUTTON1_MASK;
            GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
            gdk_event_set_device(event, gdk_seat_get_pointer(seat));
            gtk_main_do_event(event);
            gdk_event_free(event);
        }
        pumpFor(30);
    }

    // The address the screen's player plays, or "" without one.
    static std::string playerPath(FullscreenPlayerScreen& screen) {
        auto* player = dynamic_cast<widgets::MpvPlayer*>(screen.controller().player());
        if (!player) {
            return {};
        }
        auto text = player->propertyText("path");
        if (!platform::runUntilDone(text, 1000)) {
            return {};
        }
        try {
            return text.result();
        } catch (...) {
            return {};
        }
    }

    void tap(FullscreenPlayerScreen& screen, double x, double y) {
        pointer(screen, GDK_BUTTON_PRESS, x, y);
        pointer(screen, GDK_BUTTON_RELEASE, x, y);
    }

    static std::string* movieFile;
    static std::string* subtitledFile;
    testing::Provider provider;
    std::unique_ptr<Gtk::Window> window;
    engine::View* view = nullptr;
    engine::Navigator navigator;
    std::shared_ptr<RecordingWindowManager> windowManager;
};

std::string* PlayerWindow::movieFile = nullptr;
std::string* PlayerWindow::subtitledFile = nullptr;

TEST_F(PlayerWindow, AMovieResumesSavesItsPositionAndEntersTheHistory) {
    const std::string url = provider.url("/movie/user/secret/movie.mkv");
    provider.put("movie/user/secret/movie.mkv", testing::readAll(*movieFile));
    auto& store = platform::settings();
    store.setInt(media::resumeKey(url), 40);
    store.remove(media::kWatchHistoryKey);

    auto& screen = open({ChannelRecord{
        {"name", "Test Movie"}, {"url", url}, {"type", "Movie"}, {"category", "Films"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    EXPECT_EQ(screen.shownPage(), "video");
    EXPECT_TRUE(pumpUntil([&] { return windowManager->fullScreen; }, 5000)) << "not full screen";

    ASSERT_TRUE(pumpUntil([&] { return timePos(screen) >= 40; }, 20000))
        << "never resumed; time-pos " << timePos(screen);
    EXPECT_LT(timePos(screen), 60);
    EXPECT_FALSE(screen.controller().hasError()) << screen.controller().errorMessage();

    // The 5 s save writes the position reached, its duration and the history entry.
    ASSERT_TRUE(pumpUntil([&] { return store.contains(media::kWatchHistoryKey); }, 15000));
    EXPECT_GE(store.getInt(media::resumeKey(url)).value_or(0), 40);
    EXPECT_EQ(store.getInt(media::resumeKey(url) + "_dur").value_or(0), 90);
    auto history = nlohmann::json::parse(store.getString(media::kWatchHistoryKey).value_or("[]"));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(base::_decodeStreamUrl(history[0]["url"].get<std::string>()), url);
    EXPECT_EQ(history[0]["name"], "Test Movie");

    screen.closePlayerScreen();
    ASSERT_TRUE(pumpUntil([&] { return navigator.depth() == 1; }, 10000)) << "never closed";
    EXPECT_FALSE(windowManager->fullScreen);
    EXPECT_EQ(windowManager->requests, (std::vector<bool>{true, false}));
}

// The width of the spinner's ring (its faint part too) as drawn in the window now: the amber
// pixels of a 64 px square around the spinner's centre.
int drawnSpinnerWidth(Gtk::Window& window, Gtk::Widget& spinner) {
    int x = 0;
    int y = 0;
    spinner.translate_coordinates(window, spinner.get_allocated_width() / 2,
                                  spinner.get_allocated_height() / 2, x, y);
    constexpr int kSide = 64;
    auto image = Glib::wrap(gdk_pixbuf_get_from_window(window.get_window()->gobj(), x - kSide / 2,
                                                       y - kSide / 2, kSide, kSide));
    if (!image) {
        return 0;
    }
    int left = kSide;
    int right = -1;
    for (int row = 0; row < image->get_height(); ++row) {
        for (int column = 0; column < image->get_width(); ++column) {
            const guint8* p = image->get_pixels() + row * image->get_rowstride() +
                              column * image->get_n_channels();
            if (p[0] > 24 && p[2] * 2 < p[0]) {
                left = std::min(left, column);
                right = std::max(right, column);
            }
        }
    }
    return right < left ? 0 : right - left + 1;
}

// The player's spinners take 48 px and draw their icon that large (the theme's icon alone stops
// at 32): the opening page's while the stream's answer is held back, and the buffering one in its
// place. Each is measured on a player of its own, before the held answer times out.
TEST_F(PlayerWindow, TheSpinnersAreDrawnAtTheSizeTheyTake) {
    for (const bool buffering : {false, true}) {
        SCOPED_TRACE(buffering ? "buffering" : "opening");
        auto& screen = open({ChannelRecord{{"name", "Slow"},
                                           {"url", provider.url("/movie.mkv?delay_head=30000")},
                                           {"type", "Movie"}}});
        ASSERT_TRUE(pumpUntil([&] { return screen.shownPage() == "spinner"; }, 5000));
        auto* opening = dynamic_cast<Gtk::Spinner*>(testing::findWidget(screen, [](Gtk::Widget& w) {
            return dynamic_cast<Gtk::Spinner*>(&w) != nullptr && w.get_mapped();
        }));
        ASSERT_NE(opening, nullptr);
        Gtk::Spinner* spinner = opening;
        if (buffering) {
            opening->hide();
            spinner = &screen.controlsBar().bufferingSpinner();
            spinner->show();
            spinner->start();
        }
        int widest = 0;
        pumpUntil(
            [&] {
                widest = std::max(widest, drawnSpinnerWidth(*window, *spinner));
                return widest >= 40;
            },
            4000);
        EXPECT_GE(widest, 40);
        navigator.pop();
        pumpFor(200);
    }
}

TEST_F(PlayerWindow, ABrokenStreamShowsTheErrorViewWithTryAgain) {
    struct Case {
        const char* path;
    } cases[] = {{"/broken.mkv"}, {"/missing.mkv"}};
    for (const auto& c : cases) {
        auto& screen = open(
            {ChannelRecord{{"name", "Broken"}, {"url", provider.url(c.path)}, {"type", "Movie"}}});
        EXPECT_TRUE(pumpUntil([&] { return screen.shownPage() == "error"; }, 20000)) << c.path;
        EXPECT_EQ(std::string(screen.errorDetailLabel().get_text()).find("http://"),
                  std::string::npos)
            << c.path;
        screen.tryAgainButton().clicked();
        EXPECT_EQ(screen.shownPage(), "spinner") << c.path;
        EXPECT_TRUE(pumpUntil([&] { return screen.shownPage() == "error"; }, 20000)) << c.path;
        navigator.pop();
        pumpFor(200);
    }
}

TEST_F(PlayerWindow, OverlaysShowOnAPressAndFadeOutThreeSecondsLater) {
    auto& screen = open({ChannelRecord{
        {"name", "Overlay Movie"}, {"url", provider.url("/movie.mkv")}, {"type", "Movie"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    EXPECT_EQ(screen.entryName(), "Overlay Movie");
    EXPECT_TRUE(pumpUntil([&] { return screen.resolutionText() == "SD"; }, 10000))
        << "resolution badge: " << screen.resolutionText();
    EXPECT_TRUE(pumpUntil([&] { return screen.holdsScreenAwake(); }, 5000));
    ASSERT_TRUE(pumpUntil([&] { return !screen.overlaysShown(); }, 6000)) << "never hidden";

    const double w = screen.get_allocated_width();
    const double h = screen.get_allocated_height();
    tap(screen, w / 2, h / 2);
    EXPECT_TRUE(screen.overlaysShown());
    pumpFor(1500);
    EXPECT_TRUE(screen.overlaysShown()) << "hidden long before 3 s";
    ASSERT_TRUE(pumpUntil([&] { return !screen.overlaysShown(); }, 3000));

    // Faded out, the layer lets the pointer through to the picture; a press brings it back.
    EXPECT_TRUE(pumpUntil([&] { return !screen.overlayLayerTakesPointer(); }, 1000));
    tap(screen, w / 2, h / 2);
    EXPECT_TRUE(screen.overlaysShown());
    EXPECT_TRUE(screen.overlayLayerTakesPointer());

    // A press at the left edge opens the category panel, which keeps the overlays up even
    // without category lists, until a press at 0.28 W or further right.
    tap(screen, 10, h / 2);
    EXPECT_TRUE(screen.categoryPanelOpen());
    pumpFor(3500);
    EXPECT_TRUE(screen.overlaysShown());
    tap(screen, 0.2 * w, h / 2);
    EXPECT_TRUE(screen.categoryPanelOpen());
    tap(screen, 0.3 * w, h / 2);
    EXPECT_FALSE(screen.categoryPanelOpen());
    EXPECT_TRUE(pumpUntil([&] { return !screen.overlaysShown(); }, 4000));
}

TEST_F(PlayerWindow, ADragAtTheRightEdgeSetsTheVolumeAndTheWheelZooms) {
    platform::settings().setDouble("last_volume", 0.2);
    auto& screen = open(
        {ChannelRecord{{"name", "Loud"}, {"url", provider.url("/movie.mkv")}, {"type", "Movie"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    auto* player = dynamic_cast<widgets::MpvPlayer*>(screen.controller().player());
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return player->state().volume == 20; }, 5000));

    const double w = screen.get_allocated_width();
    const double h = screen.get_allocated_height();
    // Up by three eighths of the height: half the range.
    const double startY = 0.7 * h;
    pointer(screen, GDK_BUTTON_PRESS, 0.8 * w, startY);
    pointer(screen, GDK_MOTION_NOTIFY, 0.8 * w, startY - 7);
    EXPECT_NEAR(player->state().volume, 20, 0.5) << "moved within the dead zone";
    pointer(screen, GDK_MOTION_NOTIFY, 0.8 * w, startY - 0.375 * h);
    pointer(screen, GDK_BUTTON_RELEASE, 0.8 * w, startY - 0.375 * h);
    EXPECT_TRUE(screen.volumeOverlayShown());
    EXPECT_TRUE(pumpUntil([&] { return player->state().volume > 65; }, 5000))
        << "volume " << player->state().volume;
    EXPECT_NEAR(player->state().volume, 70, 1.5);
    EXPECT_NEAR(platform::settings().getDouble("last_volume").value_or(0), 0.7, 0.015);
    EXPECT_TRUE(pumpUntil([&] { return !screen.volumeOverlayShown(); }, 5000));

    // The wheel zooms about the pointer and changes the player's volume only.
    GdkEvent* scroll = gdk_event_new(GDK_SCROLL);
    scroll->scroll.window = GDK_WINDOW(g_object_ref(screen.pointerArea().get_window()->gobj()));
    scroll->scroll.direction = GDK_SCROLL_UP;
    scroll->scroll.x = 0.25 * w;
    scroll->scroll.y = 0.25 * h;
    gdk_event_set_device(
        scroll, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(scroll);
    gdk_event_free(scroll);
    EXPECT_NEAR(screen.zoom().scale, 1.1, 1e-9);
    EXPECT_NEAR(screen.zoom().alignX, -0.5, 1e-9);
    EXPECT_TRUE(pumpUntil([&] { return player->state().volume > 74; }, 5000));
    EXPECT_NEAR(player->state().volume, 75, 1.5);
    EXPECT_NEAR(platform::settings().getDouble("last_volume").value_or(0), 0.7, 0.015);
    auto zoom = player->propertyText("video-zoom");
    ASSERT_TRUE(platform::runUntilDone(zoom, 1000));
    EXPECT_NEAR(std::stod(zoom.result()), 0.1375, 0.001);
    auto pan = player->propertyText("video-pan-x");
    ASSERT_TRUE(platform::runUntilDone(pan, 1000));
    EXPECT_GT(std::stod(pan.result()), 0);

    // A press in the left 60 % starts no volume drag: the same move up is one step of the
    // picture's own vertical drag (5 louder), with no volume bar and nothing stored.
    pointer(screen, GDK_BUTTON_PRESS, 0.5 * w, startY);
    pointer(screen, GDK_MOTION_NOTIFY, 0.5 * w, startY - 0.375 * h);
    pointer(screen, GDK_BUTTON_RELEASE, 0.5 * w, startY - 0.375 * h);
    EXPECT_TRUE(pumpUntil([&] { return player->state().volume > 79; }, 3000));
    pumpFor(300);
    EXPECT_NEAR(player->state().volume, 80, 1.5);
    EXPECT_FALSE(screen.volumeOverlayShown());
    EXPECT_NEAR(platform::settings().getDouble("last_volume").value_or(0), 0.7, 0.015);
}

TEST_F(PlayerWindow, TheDownloadButtonDownloadsTheEntryAndThenHides) {
    std::string downloads = testing::makeTempDir("downloads");
    media::setDownloadsDirLookup([downloads] { return downloads; });
    auto& screen = open({ChannelRecord{{"name", "Keep Me"},
                                       {"url", provider.url("/movie.mkv")},
                                       {"type", "Movie"},
                                       {"category", "Films"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    ASSERT_TRUE(screen.actionShown(FullscreenPlayerScreen::Action::Download));
    screen.actionButton(FullscreenPlayerScreen::Action::Download).clicked();
    EXPECT_TRUE(pumpUntil(
        [&] { return !screen.actionShown(FullscreenPlayerScreen::Action::Download); }, 30000))
        << "the button stayed";
    std::uintmax_t size = 0;
    for (const auto& file :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(downloads))) {
        if (file.is_regular_file()) {
            size = std::max(size, file.file_size());
        }
    }
    EXPECT_EQ(size, testing::readAll(*movieFile).size());
    media::setDownloadsDirLookup({});
}

TEST_F(PlayerWindow, SubtitlesOfTheStreamShowAsText) {
    provider.put("subtitled.mkv", testing::readAll(*subtitledFile));
    auto& screen = open({ChannelRecord{
        {"name", "Subtitled"}, {"url", provider.url("/subtitled.mkv")}, {"type", "Movie"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    EXPECT_TRUE(pumpUntil([&] { return screen.subtitleShown() == "Hello subtitle"; }, 15000))
        << "shown: '" << screen.subtitleShown() << "'";
}

TEST_F(PlayerWindow, BackClosesThePlayerInsteadOfPoppingIt) {
    auto& screen = open(
        {ChannelRecord{{"name", "Back"}, {"url", provider.url("/movie.mkv")}, {"type", "Movie"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    EXPECT_TRUE(navigator.back());
    EXPECT_EQ(navigator.depth(), 2u) << "popped without closing";
    EXPECT_TRUE(screen.controller().isClosing());
    EXPECT_TRUE(pumpUntil([&] { return navigator.depth() == 1; }, 10000));
}

// Which action buttons an entry gets; decided before anything plays.
TEST_F(PlayerWindow, TheActionRowFollowsTheEntryType) {
    using Action = FullscreenPlayerScreen::Action;
    struct Case {
        const char* type;
        const char* category;
        bool startChannel, tracks, download;
    } cases[] = {
        {"Live", "News", true, false, false},
        {"Movie", "Films", false, true, true},
        {"Series", "Shows", false, true, true},
        {"Movie", "Downloads", false, true, false},
    };
    for (const auto& c : cases) {
        FullscreenPlayerScreen screen({ChannelRecord{{"name", "x"},
                                                     {"url", "http://127.0.0.1:1/x"},
                                                     {"type", c.type},
                                                     {"category", c.category}}},
                                      0);
        EXPECT_TRUE(screen.actionShown(Action::Sleep)) << c.type;
        EXPECT_TRUE(screen.actionShown(Action::Favourite)) << c.type;
        EXPECT_TRUE(screen.actionShown(Action::Fit)) << c.type;
        EXPECT_EQ(screen.actionShown(Action::StartChannel), c.startChannel) << c.type;
        for (Action track : {Action::Subtitle, Action::Audio, Action::Speed}) {
            EXPECT_EQ(screen.actionShown(track), c.tracks) << c.type;
        }
        EXPECT_EQ(screen.actionShown(Action::Download), c.download) << c.type << " " << c.category;
        EXPECT_FALSE(screen.guideBoxShown()) << c.type;
    }
}

ChannelRecord clip(const testing::Provider& provider, const std::string& name,
                   const std::string& category) {
    return ChannelRecord{{"name", name},
                         {"url", provider.url("/" + name + ".mkv")},
                         {"type", "Live"},
                         {"category", category}};
}

// A switch of category that lands on the same index draws the new category's neighbours, and a
// tap on a tile plays the channel it shows.
TEST_F(PlayerWindow, TheNearbyStripFollowsASwitchOfCategoryToTheSameIndex) {
    auto channels = [](const std::string& category) {
        std::vector<ChannelRecord> list;
        for (const char* suffix : {" 1", " 2", " 3"}) {
            list.push_back(ChannelRecord{{"name", category + suffix},
                                         {"url", "http://127.0.0.1:1/" + category + suffix},
                                         {"type", "Live"},
                                         {"category", category}});
        }
        return list;
    };
    FullscreenPlayerScreen::CategoryChannels categories = {{"News", channels("News")},
                                                           {"Sport", channels("Sport")}};
    FullscreenPlayerScreen screen(channels("News"), 0, std::nullopt, categories);
    auto tileNames = [&] {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < screen.nearbyStrip().shownIndexes().size(); ++i) {
            names.push_back(screen.nearbyStrip().tile(i).get_accessible()->get_name());
        }
        return names;
    };
    EXPECT_EQ(tileNames(), (std::vector<std::string>{"News 2", "News 3"}));
    screen._switchToChannel("Sport", 0);
    EXPECT_EQ(screen.entryName(), "Sport 1");
    EXPECT_EQ(tileNames(), (std::vector<std::string>{"Sport 2", "Sport 3"}));
    screen.nearbyStrip().tile(1).clicked();
    EXPECT_EQ(screen.entryName(), "Sport 3");
}

// Three clips of one category and one of another: the arrows zap within the list without
// opening the entries passed over, and the panel, opened by keys, switches to the other one.
TEST_F(PlayerWindow, ArrowsZapToTheThirdClipAndThePanelSwitchesCategory) {
    for (const char* name : {"one", "two", "three", "sport"}) {
        provider.put(std::string(name) + ".mkv", testing::readAll(*movieFile));
    }
    std::vector<ChannelRecord> news = {clip(provider, "one", "News"), clip(provider, "two", "News"),
                                       clip(provider, "three", "News")};
    FullscreenPlayerScreen::CategoryChannels categories = {
        {"News", news}, {"Sport", {clip(provider, "sport", "Sport")}}};
    auto owned = std::make_unique<FullscreenPlayerScreen>(news, 0, std::nullopt, categories);
    auto& screen = *owned;
    navigator.push(std::move(owned));
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    EXPECT_EQ(screen.nearbyStrip().shownIndexes(), (std::vector<int>{1, 2}));
    ASSERT_TRUE(pumpUntil([&] { return !screen.overlaysShown(); }, 6000));
    const auto openings = screen.controller().initGeneration();
    const auto before = screen.updateCounts();

    testing::tapKey(*window, GDK_KEY_Right);
    EXPECT_EQ(screen.entryName(), "two") << "the info bar follows each zap at once";
    testing::tapKey(*window, GDK_KEY_Right);
    EXPECT_EQ(screen.entryName(), "three");
    ASSERT_TRUE(pumpUntil([&] { return playerPath(screen).ends_with("/three.mkv"); }, 10000))
        << playerPath(screen);
    EXPECT_EQ(screen.controller().initGeneration(), openings + 1) << "the second entry opened";
    const auto after = screen.updateCounts();
    EXPECT_EQ(after.rebuilds, before.rebuilds) << "a zap rebuilds nothing";
    EXPECT_EQ(after.entry - before.entry, 2) << "each zap updates its entry once";
    EXPECT_EQ(after.playback - before.playback, 2) << "one opening: released, then bound";
    EXPECT_TRUE(pumpUntil([&] { return timePos(screen) > 0.5; }, 10000));
    EXPECT_EQ(screen.nearbyStrip().shownIndexes(), (std::vector<int>{0, 1}));

    ASSERT_TRUE(pumpUntil([&] { return !screen.overlaysShown(); }, 6000));
    testing::tapKey(*window, GDK_KEY_Right);
    EXPECT_EQ(screen.entryName(), "three") << "the list does not wrap";

    // Escape shows the overlays, a second one opens the panel on the list's category.
    testing::tapKey(*window, GDK_KEY_Escape);
    EXPECT_TRUE(screen.overlaysShown());
    testing::tapKey(*window, GDK_KEY_Escape);
    EXPECT_TRUE(screen.categoryPanelOpen());
    EXPECT_TRUE(screen.panels().categoriesShown());
    EXPECT_FALSE(screen.panels().entriesShown());
    pumpFor(100);
    EXPECT_TRUE(screen.panels().categoryList().canvas().is_focus());
    EXPECT_EQ(navigator.depth(), 2u) << "Escape never closes the player";

    testing::tapKey(*window, GDK_KEY_Down);
    testing::tapKey(*window, GDK_KEY_Return);
    EXPECT_EQ(screen.panelCategory(), std::optional<std::string>("Sport"));
    EXPECT_TRUE(screen.panels().entriesShown());
    EXPECT_EQ(screen.panels().entriesTitle(), "Sport");
    pumpFor(100);
    EXPECT_TRUE(screen.panels().entryList().canvas().is_focus());
    testing::tapKey(*window, GDK_KEY_Return);
    EXPECT_FALSE(screen.categoryPanelOpen());
    EXPECT_EQ(screen.entryName(), "sport");
    EXPECT_EQ(screen.controller().channelList().size(), 1u);
    EXPECT_TRUE(pumpUntil([&] { return playerPath(screen).ends_with("/sport.mkv"); }, 10000));
    EXPECT_FALSE(screen.nearbyStripShown()) << "a one-entry list has no neighbours";

    // By pointer: the left edge opens the panel, a row picks a category, a row an entry.
    const double w = screen.get_allocated_width();
    const double h = screen.get_allocated_height();
    tap(screen, 10, h / 2);
    ASSERT_TRUE(screen.panels().categoriesShown());
    pumpFor(300);
    auto& categoryRows = screen.panels().categoryList().canvas();
    testing::click(categoryRows, 40, 22);
    EXPECT_EQ(screen.panelCategory(), std::optional<std::string>("News"));
    pumpFor(300);
    auto& entryRows = screen.panels().entryList().canvas();
    testing::click(entryRows, 40, 40 + 20);
    EXPECT_FALSE(screen.categoryPanelOpen());
    EXPECT_EQ(screen.entryName(), "two");
    EXPECT_EQ(screen.controller().channelList().size(), 3u);
    EXPECT_LT(screen.panels().get_allocated_width(), 0.6 * w) << "two panels of 0.28 W";
}

// After a switch from the panel the fading category panel takes no keyboard focus: Tab reaches
// the overlays' first control, which keeps them up, and the focus stays there once it is gone.
TEST_F(PlayerWindow, TabAfterASwitchFromThePanelReachesTheOverlaysNotTheClosingPanel) {
    for (const char* name : {"one", "two"}) {
        provider.put(std::string(name) + ".mkv", testing::readAll(*movieFile));
    }
    std::vector<ChannelRecord> news = {clip(provider, "one", "News"),
                                       clip(provider, "two", "News")};
    FullscreenPlayerScreen::CategoryChannels categories = {{"News", news}};
    auto owned = std::make_unique<FullscreenPlayerScreen>(news, 0, std::nullopt, categories);
    auto& screen = *owned;
    navigator.push(std::move(owned));
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return !screen.overlaysShown(); }, 6000));
    testing::tapKey(*window, GDK_KEY_Escape);
    testing::tapKey(*window, GDK_KEY_Escape);
    ASSERT_TRUE(screen.categoryPanelOpen());
    testing::tapKey(*window, GDK_KEY_Return);
    pumpFor(100);
    ASSERT_TRUE(screen.panels().entryList().canvas().is_focus());
    testing::tapKey(*window, GDK_KEY_Down);
    testing::tapKey(*window, GDK_KEY_Return);
    ASSERT_FALSE(screen.categoryPanelOpen());
    EXPECT_EQ(screen.entryName(), "two");

    testing::tapKey(*window, GDK_KEY_Tab);
    EXPECT_EQ(window->get_focus(), &screen.backButton())
        << (window->get_focus() ? G_OBJECT_TYPE_NAME(window->get_focus()->gobj()) : "nothing");
    pumpFor(3500);
    EXPECT_EQ(window->get_focus(), &screen.backButton()) << "the focus outlives the panel's fade";
    EXPECT_TRUE(screen.overlaysShown());
}

// The widget's box in the coordinates of `screen`.
Gdk::Rectangle boxIn(Gtk::Widget& widget, Gtk::Widget& screen) {
    int x = 0;
    int y = 0;
    widget.translate_coordinates(screen, 0, 0, x, y);
    return Gdk::Rectangle(x, y, widget.get_allocated_width(), widget.get_allocated_height());
}

// The keyboard way out: the first Tab or Up from the shown overlays lands on the back button,
// which an open panel never covers and whose disc covers none of its rows; inside the open
// panels the arrows stay in their lists.
TEST_F(PlayerWindow, TheBackButtonComesFirstAndTheArrowsStayInsideTheOpenPanels) {
    for (const char* name : {"one", "two", "three", "sport"}) {
        provider.put(std::string(name) + ".mkv", testing::readAll(*movieFile));
    }
    std::vector<ChannelRecord> news = {clip(provider, "one", "News"), clip(provider, "two", "News"),
                                       clip(provider, "three", "News")};
    FullscreenPlayerScreen::CategoryChannels categories = {
        {"News", news}, {"Sport", {clip(provider, "sport", "Sport")}}};
    auto owned = std::make_unique<FullscreenPlayerScreen>(news, 0, std::nullopt, categories);
    auto& screen = *owned;
    navigator.push(std::move(owned));
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    ASSERT_TRUE(screen.overlaysShown());
    testing::tapKey(*window, GDK_KEY_Up);
    EXPECT_EQ(window->get_focus(), &screen.backButton()) << "Up from the shown overlays";
    window->unset_focus();
    ASSERT_TRUE(pumpUntil([&] { return !screen.overlaysShown(); }, 6000));
    testing::tapKey(*window, GDK_KEY_Tab);
    EXPECT_TRUE(screen.overlaysShown());
    EXPECT_EQ(window->get_focus(), &screen.backButton()) << "the first Tab";

    // Escape opens the panel on its categories; Right stays there until a category is picked,
    // then crosses to its entries and no further; Left comes back.
    window->unset_focus();
    testing::tapKey(*window, GDK_KEY_Escape);
    ASSERT_TRUE(screen.categoryPanelOpen());
    pumpFor(100);
    auto& categoryRows = screen.panels().categoryList().canvas();
    auto& entryRows = screen.panels().entryList().canvas();
    ASSERT_TRUE(categoryRows.is_focus());
    struct Step {
        guint key;
        Gtk::Widget* focused;
    } steps[] = {
        {GDK_KEY_Right, &categoryRows}, {GDK_KEY_Left, &categoryRows}, {GDK_KEY_Up, &categoryRows},
        {GDK_KEY_Return, &entryRows},   {GDK_KEY_Right, &entryRows},   {GDK_KEY_Up, &entryRows},
        {GDK_KEY_Left, &categoryRows},  {GDK_KEY_Right, &entryRows},   {GDK_KEY_Down, &entryRows},
        {GDK_KEY_Down, &entryRows},     {GDK_KEY_Down, &entryRows},    {GDK_KEY_Right, &entryRows},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        testing::tapKey(*window, steps[i].key);
        pumpFor(30);
        EXPECT_EQ(window->get_focus(), steps[i].focused)
            << "step " << i << ": "
            << (window->get_focus() ? G_OBJECT_TYPE_NAME(window->get_focus()->gobj()) : "nothing");
    }
    EXPECT_TRUE(screen.categoryPanelOpen());
    EXPECT_EQ(screen.entryName(), "one") << "no strip channel was played";

    // The back button shows over the open panel, clear of its rows: the pointer over it finds
    // it on top.
    pumpFor(300);
    Gdk::Rectangle back = boxIn(screen.backButton(), screen);
    EXPECT_TRUE(screen.backButton().get_child_visible());
    const Gdk::Rectangle rows = boxIn(screen.panels().categoryList(), screen);
    EXPECT_LE(back.get_y() + back.get_height(), rows.get_y())
        << "the back button ends at " << back.get_y() + back.get_height()
        << " over the category rows from " << rows.get_y();
    int originX = 0;
    int originY = 0;
    screen.pointerArea().get_window()->get_origin(originX, originY);
    GdkDevice* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_device_warp(pointer, gdk_screen_get_default(),
                    originX + back.get_x() + back.get_width() / 2,
                    originY + back.get_y() + back.get_height() / 2);
    gdk_display_sync(gdk_display_get_default());
    pumpFor(100);
    GdkWindow* under = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
    gpointer owner = nullptr;
    if (under) {
        gdk_window_get_user_data(under, &owner);
    }
    EXPECT_EQ(owner, static_cast<gpointer>(screen.backButton().gobj()))
        << (owner ? G_OBJECT_TYPE_NAME(owner) : "no widget") << " lies over the back button";
}

// The info bar and the action row share the top edge side by side: a long row (the sleep badge
// and every button of a movie) narrows the info bar rather than covering its clock.
TEST_F(PlayerWindow, TheActionRowNeverCoversTheInfoBar) {
    window->resize(1280, 720);
    auto& screen = open({ChannelRecord{{"name", "A movie with a rather long name to cut short"},
                                       {"url", provider.url("/movie.mkv")},
                                       {"type", "Movie"},
                                       {"category", "Films"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.resolutionText() == "SD"; }, 10000));
    screen.actions()._startSleepTimer(15);
    ASSERT_TRUE(
        pumpUntil([&] { return screen.actions().sleepBadge().get_allocated_width() > 1; }, 3000));
    pumpFor(100);
    const Gdk::Rectangle info = boxIn(screen.infoBar(), screen);
    const Gdk::Rectangle row = boxIn(screen.actionRow(), screen);
    EXPECT_LE(info.get_x() + info.get_width(), row.get_x())
        << "info bar ends at " << info.get_x() + info.get_width() << ", the row starts at "
        << row.get_x();
    EXPECT_LE(row.get_x() + row.get_width(), screen.get_allocated_width() - 50);
    EXPECT_GE(screen.get_allocated_width() - (info.get_x() + info.get_width()), 380);
}

// A live entry's controls bar and its nearby-channel strip never lie over each other: while
// the bar shows, the strip and the guide band sit above it.
TEST_F(PlayerWindow, TheControlsBarOfALiveEntryLiesBelowTheNearbyStrip) {
    for (const char* name : {"one", "two", "three"}) {
        provider.put(std::string(name) + ".mkv", testing::readAll(*movieFile));
    }
    auto& screen = open({clip(provider, "one", "News"), clip(provider, "two", "News"),
                         clip(provider, "three", "News")});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    ASSERT_TRUE(screen.nearbyStripShown());
    screen._toggleOverlays();
    screen.controlsBar().pointerMoved();
    pumpFor(200);
    ASSERT_TRUE(screen.controlsBar().barShown());
    const Gdk::Rectangle strip = boxIn(screen.nearbyStrip(), screen);
    const Gdk::Rectangle bar = boxIn(screen.controlsBar(), screen);
    EXPECT_GT(bar.get_height(), 0);
    EXPECT_LE(strip.get_y() + strip.get_height(), bar.get_y())
        << "strip ends at " << strip.get_y() + strip.get_height() << ", the bar starts at "
        << bar.get_y();
    screen.controlsBar().pointerLeft();
    pumpFor(200);
    EXPECT_EQ(boxIn(screen.nearbyStrip(), screen).get_y() + strip.get_height(),
              screen.get_allocated_height() - 4)
        << "back at the bottom once the bar hides";
}

TEST_F(PlayerWindow, KeysSeekFastForwardPauseAndStepTheVolumeOfAMovie) {
    platform::settings().setDouble("last_volume", 1.0);
    auto& screen = open({ChannelRecord{
        {"name", "Keys Movie"}, {"url", provider.url("/movie.mkv")}, {"type", "Movie"}}});
    ASSERT_TRUE(pumpUntil([&] { return timePos(screen) > 0.5; }, 15000));
    ASSERT_TRUE(pumpUntil([&] { return !screen.overlaysShown(); }, 6000));

    // A held arrow acts once: the second press without a release is a repeat.
    testing::sendKey(*window, GDK_KEY_Right, true);
    testing::sendKey(*window, GDK_KEY_Right, true);
    testing::sendKey(*window, GDK_KEY_Right, false);
    EXPECT_EQ(screen.seekIndicatorText(true), "+30s");
    EXPECT_TRUE(pumpUntil([&] { return timePos(screen) >= 25; }, 10000)) << timePos(screen);
    EXPECT_TRUE(pumpUntil([&] { return screen.seekIndicatorText(true).empty(); }, 2000));

    testing::tapKey(*window, GDK_KEY_l);
    EXPECT_TRUE(screen.rateBadgeShown());
    EXPECT_EQ(screen.rateBadge().text(), "2x");
    auto* player = dynamic_cast<widgets::MpvPlayer*>(screen.controller().player());
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return player->state().rate == 2; }, 3000));
    testing::tapKey(*window, GDK_KEY_Left);
    EXPECT_FALSE(screen.rateBadgeShown()) << "a seek arrow ends fast-forward";
    EXPECT_TRUE(pumpUntil([&] { return player->state().rate == 1; }, 3000));

    testing::tapKey(*window, GDK_KEY_Up);
    EXPECT_TRUE(screen.volumeOverlayShown());
    EXPECT_EQ(platform::settings().getDouble("last_volume"), 1.0);
    testing::tapKey(*window, GDK_KEY_Down);
    EXPECT_NEAR(platform::settings().getDouble("last_volume").value_or(0), 0.9, 1e-9);
    EXPECT_TRUE(pumpUntil([&] { return !screen.volumeOverlayShown(); }, 3000));

    testing::tapKey(*window, GDK_KEY_space);
    EXPECT_TRUE(screen.overlaysShown()) << "play and pause show the overlays";
    EXPECT_TRUE(pumpUntil([&] { return !player->state().playing; }, 3000));
    testing::tapKey(*window, GDK_KEY_KP_Enter);
    EXPECT_TRUE(pumpUntil([&] { return player->state().playing; }, 3000));
    testing::tapKey(*window, GDK_KEY_Escape);
    EXPECT_EQ(navigator.depth(), 2u) << "Escape never closes the player";

    EXPECT_TRUE(screen.categoryPanelOpen()) << "the overlays were up: the panel opened";
    testing::tapKey(*window, GDK_KEY_Escape);
    EXPECT_FALSE(screen.categoryPanelOpen());

    // A control of the overlays holding the keyboard focus keeps them up.
    ASSERT_TRUE(pumpUntil([&] { return !screen.overlaysShown(); }, 6000));
    testing::tapKey(*window, GDK_KEY_Escape);
    screen.backButton().grab_focus();
    pumpFor(3500);
    EXPECT_TRUE(screen.overlaysShown());
    testing::tapKey(*window, GDK_KEY_Return);
    EXPECT_TRUE(screen.controller().isClosing()) << "Enter runs the focused back button";
}

// The route stack hands the focus of the screen beneath to the new screen's first control; the
// player takes the keys itself instead, so its overlays can hide.
TEST_F(PlayerWindow, TheOpenedPlayerHoldsTheKeysItselfNotItsFirstControl) {
    auto beneath = std::make_unique<engine::Screen>();
    auto* button = Gtk::manage(new Gtk::Button("Play"));
    beneath->pack_start(*button);
    beneath->show_all();
    navigator.push(std::move(beneath));
    pumpFor(100);
    button->grab_focus();
    ASSERT_TRUE(button->is_focus());
    auto& screen = open(
        {ChannelRecord{{"name", "Focus"}, {"url", provider.url("/movie.mkv")}, {"type", "Live"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    Gtk::Widget* focus = window->get_focus();
    EXPECT_TRUE(!focus || !focus->is_ancestor(screen)) << G_OBJECT_TYPE_NAME(focus->gobj());
    EXPECT_TRUE(pumpUntil([&] { return !screen.overlaysShown(); }, 6000));
}

}  // namespace
}  // namespace valdora::player
