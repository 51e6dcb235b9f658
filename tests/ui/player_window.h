// A window with a route stack, the video output and a recording window control, in which the
// full-screen player tests open their player.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/ui/valdora_app.h"
#include "app/player/ui/fullscreen_player_screen.h"
#include "app/widgets/app_host.h"
#include "app/widgets/mpv_player.h"
#include "engine/navigator.h"
#include "engine/plugin_services.h"
#include "engine/view.h"
#include "platform/task.h"
#include "plugins/video_output/video_output_plugin.h"
#include "tests/support/gtk_test_env.h"

namespace valdora::testing {

// Stands in for the real window control: full screen is just a flag here, and no window changes.
// The requests keep the order of the calls, repeated values included, so a test can check what was
// asked for as well as the final state.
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

class PlayerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startGtk()) << "no display";
        // Audio goes to libmpv's null output, so no sound device is needed. The option is set
        // before a test can open a player.
        player::FullscreenPlayerScreen::setExtraPlayerOptions({{"ao", "null"}});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 400);
        view = engine::View::create(std::make_shared<engine::Project>());
        view->setEntry([](engine::View*, int, const char* const*) { return 0; });
        window->add(*view);
        // The video output and the window control are registered before the first screen is
        // pushed, so a player opened later finds both in place.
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
    }

    void TearDown() override {
        // The screens are popped while the window and the view still exist, and the main loop then
        // runs on for a while. The host view is cleared before the window is destroyed, so it
        // doesn't go on pointing at a view of a closed window.
        while (navigator.pop()) {
        }
        // Released players finish their teardown off the main loop.
        pumpFor(300);
        window->remove();
        widgets::setHostView(nullptr);
        window.reset();
    }

    // Starts at the first of the given channels. The navigator owns the screen, so the reference
    // holds until it is popped.
    player::FullscreenPlayerScreen& open(std::vector<catalogue::ChannelRecord> channels) {
        auto screen = std::make_unique<player::FullscreenPlayerScreen>(std::move(channels), 0);
        auto* raw = screen.get();
        navigator.push(std::move(screen));
        return *raw;
    }

    static widgets::MpvPlayer* mpv(player::FullscreenPlayerScreen& screen) {
        // The cast gives null when the controller has no player or one of another type.
        return dynamic_cast<widgets::MpvPlayer*>(screen.controller().player());
    }

    // A libmpv property as text, "" when the player cannot answer.
    static std::string property(player::FullscreenPlayerScreen& screen, const std::string& name) {
        auto* player = mpv(screen);
        if (!player) {
            return "";
        }
        try {
            auto text = player->propertyText(name);
            // The result is read only if the task finished within 1 s. A timeout and an exception
            // both give "", which differs from libmpv's own answer "no" for a track that is turned
            // off.
            return platform::runUntilDone(text, 1000) ? text.result() : std::string();
        } catch (...) {
            return "";
        }
    }

    std::unique_ptr<Gtk::Window> window;
    engine::View* view = nullptr;
    engine::Navigator navigator;
    std::shared_ptr<RecordingWindowManager> windowManager;
};

}  // namespace valdora::testing
