// The full-screen player in a window under Xvfb, playing small files made by ffmpeg and served by
// the test provider: a movie opens full screen, resumes at its stored position, saves its
// position and enters the watch history; a broken stream shows the error view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/stored_url.h"
#include "app/core/ui/app_host.h"
#include "app/player/playback_history.h"
#include "app/player/ui/fullscreen_player_screen.h"
#include "app/player/ui/mpv_player.h"
#include "engine/navigator.h"
#include "engine/plugin_services.h"
#include "engine/view.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "plugins/video_output/video_output_plugin.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"
#include "tests/ui/gtk_test_env.h"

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
        core::setHostView(view);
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
        core::setHostView(nullptr);
        window.reset();
    }

    FullscreenPlayerScreen& open(std::vector<ChannelRecord> channels) {
        auto screen = std::make_unique<FullscreenPlayerScreen>(std::move(channels), 0);
        auto* raw = screen.get();
        navigator.push(std::move(screen));
        return *raw;
    }

    static double timePos(FullscreenPlayerScreen& screen) {
        auto* player = dynamic_cast<MpvPlayer*>(screen.controller().player());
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

    static std::string* movieFile;
    testing::Provider provider;
    std::unique_ptr<Gtk::Window> window;
    engine::View* view = nullptr;
    engine::Navigator navigator;
    std::shared_ptr<RecordingWindowManager> windowManager;
};

std::string* PlayerWindow::movieFile = nullptr;

TEST_F(PlayerWindow, AMovieResumesSavesItsPositionAndEntersTheHistory) {
    const std::string url = provider.url("/movie/user/secret/movie.mkv");
    provider.put("movie/user/secret/movie.mkv", testing::readAll(*movieFile));
    auto& store = platform::settings();
    store.setInt(resumeKey(url), 40);
    store.remove(kWatchHistoryKey);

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
    ASSERT_TRUE(pumpUntil([&] { return store.contains(kWatchHistoryKey); }, 15000));
    EXPECT_GE(store.getInt(resumeKey(url)).value_or(0), 40);
    EXPECT_EQ(store.getInt(resumeKey(url) + "_dur").value_or(0), 90);
    auto history = nlohmann::json::parse(store.getString(kWatchHistoryKey).value_or("[]"));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(core::_decodeStreamUrl(history[0]["url"].get<std::string>()), url);
    EXPECT_EQ(history[0]["name"], "Test Movie");

    screen.closePlayerScreen();
    ASSERT_TRUE(pumpUntil([&] { return navigator.depth() == 1; }, 10000)) << "never closed";
    EXPECT_FALSE(windowManager->fullScreen);
    EXPECT_EQ(windowManager->requests, (std::vector<bool>{true, false}));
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

}  // namespace
}  // namespace valdora::player
