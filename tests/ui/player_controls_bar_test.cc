// The full-screen player's controls bar under Xvfb on a clip made by ffmpeg: it appears on
// pointer motion over the picture and hides again, seeks by its seek bar and its 30 s buttons,
// mutes and restores the volume, and shows only the live buttons for a live channel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/player/ui/controls_bar.h"
#include "platform/settings_store.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"
#include "tests/support/virtual_list_events.h"
#include "tests/ui/player_window.h"

namespace valdora::player {
namespace {

using catalogue::ChannelRecord;
using testing::pumpFor;
using testing::pumpUntil;

// A pointer move (with `buttons` held) or crossing over `area`.
void crossing(Gtk::Widget& area, GdkEventType type, double x, double y, guint buttons = 0) {
    GdkEvent* event = gdk_event_new(type);
    // The widget must be realized by now: before that get_window() gives nothing to send the event
    // to.
    GdkWindow* window = area.get_window()->gobj();
    if (type == GDK_MOTION_NOTIFY) {
        // gdk_event_free() drops a reference on the event's window, so the event takes one of its
        // own here. Without it the free would use up the widget's reference and the window could
        // die under it. The crossing branch does the same.
        event->motion.window = GDK_WINDOW(g_object_ref(window));
        event->motion.x = x;
        event->motion.y = y;
        event->motion.state = static_cast<GdkModifierType>(buttons);
    } else {
        event->crossing.window = GDK_WINDOW(g_object_ref(window));
        event->crossing.x = x;
        event->crossing.y = y;
        // Nonlinear and normal describe a plain move to or from an unrelated window, not a step
        // into a child window or a crossing made by a grab.
        event->crossing.detail = GDK_NOTIFY_NONLINEAR;
        event->crossing.mode = GDK_CROSSING_NORMAL;
    }
    // A new event carries no device, and GTK consults it when it handles pointer events, so the
    // seat's pointer is filled in.
    gdk_event_set_device(
        event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    // Dispatch is synchronous: the handlers have run when this returns, so a test may check the
    // bar straight after crossing() without pumping the main loop.
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// Fixture for the bar's tests. The clip is encoded once for the suite; each test gets a provider
// of its own that serves the clip's bytes, and openMovie() plays it from there.
class PlayerControls : public testing::PlayerWindowTest {
protected:
    static void SetUpTestSuite() {
        if (!testing::startGtk()) {
            return;
        }
        clip = new std::string(testing::makeTempDir("bar") + "/minute.mkv");
        // 80 s at 10 frames a second, with a key frame at least every 10 frames, so a seek finds
        // one within about a second. The positions and the "01:20" length in the tests below
        // follow from the 80 s.
        const std::string command =
            "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x120:rate=10 -t 80 "
            "-c:v mpeg4 -g 10 -q:v 8 -y '" +
            *clip + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void SetUp() override {
        base::appLanguage().set("en");
        PlayerWindowTest::SetUp();
        provider.put("minute.mkv", testing::readAll(*clip));
    }

    // Returns after waiting for both a picture and a known duration, which the seek bar needs to
    // turn a place into a time. The checks are EXPECT because ASSERT can't be used in a function
    // that returns a value.
    FullscreenPlayerScreen& openMovie() {
        auto& screen = open({ChannelRecord{
            {"name", "Bar"}, {"url", provider.url("/minute.mkv")}, {"type", "Movie"}}});
        EXPECT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
        EXPECT_TRUE(
            pumpUntil([&] { return mpv(screen) && mpv(screen)->state().duration > 0; }, 10000));
        return screen;
    }

    // -1 stands for no mpv player; it lies below any real position, so a wait for "at least" some
    // second can't be met by it.
    static double position(FullscreenPlayerScreen& screen) {
        return mpv(screen) ? mpv(screen)->state().position : -1;
    }

    static std::string* clip;
    testing::Provider provider;
};

std::string* PlayerControls::clip = nullptr;

TEST_F(PlayerControls, TheBarShowsOnPointerMotionAndHidesAgain) {
    auto& screen = openMovie();
    PlayerControlsBar& bar = screen.controlsBar();
    EXPECT_FALSE(bar.barShown()) << "shown before the pointer moved";
    Gtk::Widget& area = screen.pointerArea();
    crossing(area, GDK_MOTION_NOTIFY, 100, 100);
    EXPECT_TRUE(bar.barShown());
    // The second move comes at 1.5 s and the check at 3.5 s, only 2 s after that move. A timer
    // that the second move didn't restart would have hidden the bar at 3 s.
    pumpFor(1500);
    crossing(area, GDK_MOTION_NOTIFY, 110, 100);
    pumpFor(2000);
    EXPECT_TRUE(bar.barShown()) << "hidden within 3 s of the last move";
    EXPECT_TRUE(pumpUntil([&] { return !bar.barShown(); }, 2000));

    crossing(area, GDK_MOTION_NOTIFY, 100, 100);
    ASSERT_TRUE(bar.barShown());
    // Leaving hides the bar at once, with no wait for the timer, hence no pumping before the
    // check.
    crossing(area, GDK_LEAVE_NOTIFY, -1, -1);
    EXPECT_FALSE(bar.barShown()) << "the pointer left the picture";
}

TEST_F(PlayerControls, TheSeekBarAndTheSkipButtonsSeek) {
    auto& screen = openMovie();
    PlayerControlsBar& bar = screen.controlsBar();
    crossing(screen.pointerArea(), GDK_MOTION_NOTIFY, 100, 100);
    // GTK reports a width of 1 until a widget is laid out, and the places pressed below are
    // fractions of the real width.
    ASSERT_TRUE(pumpUntil([&] { return bar.seekBar().get_allocated_width() > 100; }, 3000));
    const double width = bar.seekBar().get_allocated_width();
    // The press alone seeks: half the width is 40 s of 80, and 39 leaves a second of slack.
    testing::sendButton(bar.seekBar(), width / 2, 8, true);
    EXPECT_TRUE(pumpUntil([&] { return position(screen) >= 39; }, 5000))
        << "position " << position(screen);
    // Held, the bar stays past its 3 s.
    pumpFor(3500);
    EXPECT_TRUE(bar.barShown());
    // The release seeks to its own place, a quarter of the width or 20 s. Playback was already
    // past 39 s, so a position under 30 can only come from a seek back.
    testing::sendButton(bar.seekBar(), width / 4, 8, false);
    EXPECT_TRUE(pumpUntil([&] { return position(screen) < 30; }, 5000));
    EXPECT_TRUE(pumpUntil([&] { return !bar.barShown(); }, 4000));

    // Say this reads 23: forward goes to about 53, past the bound of 52, and back returns to about
    // 23. The bound of 38 leaves room for playback during the wait. clicked() emits the signal
    // directly, so the hidden bar doesn't matter.
    const double before = position(screen);
    bar.forward30Button().clicked();
    EXPECT_TRUE(pumpUntil([&] { return position(screen) >= before + 29; }, 5000))
        << before << " -> " << position(screen);
    bar.back30Button().clicked();
    EXPECT_TRUE(pumpUntil([&] { return position(screen) < before + 15; }, 5000));
    EXPECT_TRUE(
        pumpUntil([&] { return bar.positionShown().find(" / 01:20") != std::string::npos; }, 2000))
        << bar.positionShown();
}

TEST_F(PlayerControls, TheVolumeButtonMutesAndRestores) {
    // The setting runs from 0 to 1 and mpv's volume from 0 to 100, so 0.7 becomes 70. It is stored
    // before the movie opens because the player starts from it.
    platform::settings().setDouble("last_volume", 0.7);
    auto& screen = openMovie();
    PlayerControlsBar& bar = screen.controlsBar();
    auto volume = [&] { return mpv(screen)->state().volume; };
    ASSERT_TRUE(pumpUntil([&] { return volume() == 70; }, 5000));
    bar.volumeButton().clicked();
    EXPECT_TRUE(pumpUntil([&] { return volume() == 0; }, 3000));
    bar.volumeButton().clicked();
    EXPECT_TRUE(pumpUntil([&] { return volume() == 70; }, 3000));
    EXPECT_NEAR(platform::settings().getDouble("last_volume").value_or(0), 0.7, 1e-9)
        << "the bar's volume is the player's only";
    // The settings outlive this test, so the value is taken out again for the tests that follow.
    platform::settings().remove("last_volume");
}

// F and Escape are the bar's own while the keyboard focus is inside it; elsewhere the player's
// keys answer Escape (the overlays and the panel) and F is nothing.
TEST_F(PlayerControls, FAndEscapeInsideTheBarSwitchAndLeaveTheFullScreen) {
    auto& screen = openMovie();
    // The player asks for full screen by itself on opening. Waiting for that before clearing the
    // list leaves only the requests made by the keys below.
    ASSERT_TRUE(pumpUntil([&] { return windowManager->fullScreen; }, 5000));
    windowManager->requests.clear();
    PlayerControlsBar& bar = screen.controlsBar();
    crossing(screen.pointerArea(), GDK_MOTION_NOTIFY, 100, 100);
    ASSERT_TRUE(bar.barShown());
    bar.playButton().grab_focus();
    ASSERT_TRUE(bar.playButton().is_focus());

    // F toggles in either case, while Escape only leaves: from full screen the states run off, on,
    // off, still off, on. Five keys thus make four requests.
    struct Step {
        guint key;
        bool fullScreenAfter;
    } steps[] = {{GDK_KEY_f, false},
                 {GDK_KEY_f, true},
                 {GDK_KEY_Escape, false},
                 {GDK_KEY_Escape, false},
                 {GDK_KEY_F, true}};
    for (const Step& step : steps) {
        testing::tapKey(*window, step.key);
        pumpFor(100);
        EXPECT_EQ(windowManager->fullScreen, step.fullScreenAfter) << gdk_keyval_name(step.key);
    }
    EXPECT_EQ(windowManager->requests, (std::vector<bool>{false, true, false, true}))
        << "Escape in a window that is not full screen asks for nothing";
    EXPECT_FALSE(screen.categoryPanelOpen()) << "the bar's Escape went on to the player";

    // With no focus widget the key reaches the window but not the bar. The last step left full
    // screen on, so an F that still toggled would turn it off.
    window->unset_focus();
    testing::tapKey(*window, GDK_KEY_f);
    pumpFor(100);
    EXPECT_TRUE(windowManager->fullScreen) << "F outside the bar";
}

// The bar's play button sits in the picture's left edge, where a press opens the channel panel,
// and its track buttons in the right part, where a vertical drag sets the volume: a press on
// the shown bar is the bar's own.
TEST_F(PlayerControls, APressOnTheShownBarIsTheBarsOwn) {
    auto& screen = openMovie();
    PlayerControlsBar& bar = screen.controlsBar();
    Gtk::Widget& area = screen.pointerArea();
    const double volumeBefore = screen.controller().volume();
    for (Gtk::Button* button : {&bar.playButton(), &bar.audioButton()}) {
        SCOPED_TRACE(button == &bar.playButton() ? "play button" : "audio button");
        crossing(area, GDK_MOTION_NOTIFY, 200, 150);
        ASSERT_TRUE(pumpUntil([&] { return button->get_allocated_width() > 1; }, 3000));
        int x = 0;
        int y = 0;
        // The events are sent to the picture area, not to the button, so the button's centre is
        // converted to the area's coordinates.
        ASSERT_TRUE(button->translate_coordinates(area, button->get_allocated_width() / 2,
                                                  button->get_allocated_height() / 2, x, y));
        if (button == &bar.playButton()) {
            // Further right a press wouldn't open the panel anyway, and the check that it stays
            // closed would prove nothing.
            ASSERT_LT(x, 32) << "the play button is not in the panel's edge";
        }
        testing::sendButton(area, x, y, true);
        // 150 px up with the button held would be a volume drag had the picture taken the press.
        crossing(area, GDK_MOTION_NOTIFY, x, y - 150, GDK_BUTTON1_MASK);
        testing::sendButton(area, x, y - 150, false);
        pumpFor(200);
        EXPECT_FALSE(screen.categoryPanelOpen());
        EXPECT_FALSE(screen.volumeOverlayShown());
        EXPECT_EQ(screen.controller().volume(), volumeBefore);
    }
}

// Left of the right-hand volume drag, a vertical drag over the picture steps the player's
// volume by 5 per drag update; the screen's volume and "last_volume" stay.
TEST_F(PlayerControls, AVerticalDragOverThePictureStepsTheVolume) {
    platform::settings().setDouble("last_volume", 0.6);
    auto& screen = openMovie();
    auto volume = [&] { return mpv(screen)->state().volume; };
    ASSERT_TRUE(pumpUntil([&] { return volume() == 60; }, 5000));
    Gtk::Widget& area = screen.pointerArea();
    // This start is left of the volume part and, in a window of ordinary width, clear of the
    // panel's edge; half the height leaves room to move up.
    const double x = 0.3 * area.get_allocated_width();
    const double y = 0.5 * area.get_allocated_height();
    testing::sendButton(area, x, y, true);
    // Heights are measured from the press, but each step's direction comes from the previous
    // update: 22 is still above the start, yet lower than 30, so the volume drops from 75 to 70.
    // The first 4 px are too little to step, and moves of 8 and 10 px both count as one step of 5.
    struct Update {
        double up;
        double volumeAfter;
    } updates[] = {{4, 60}, {12, 65}, {20, 70}, {30, 75}, {22, 70}};
    for (const Update& update : updates) {
        crossing(area, GDK_MOTION_NOTIFY, x, y - update.up, GDK_BUTTON1_MASK);
        EXPECT_TRUE(pumpUntil([&] { return volume() == update.volumeAfter; }, 2000))
            << update.up << " px up: " << volume();
    }
    // Released where the last update was, so the release adds no movement of its own.
    testing::sendButton(area, x, y - 22, false);
    pumpFor(200);
    EXPECT_EQ(volume(), 70);
    // Two volumes are told apart here: mpv's has gone to 70 while the controller's stays at 0.6.
    EXPECT_DOUBLE_EQ(screen.controller().volume(), 0.6);
    EXPECT_DOUBLE_EQ(platform::settings().getDouble("last_volume").value_or(0), 0.6);
    EXPECT_FALSE(screen.volumeOverlayShown()) << "the right-hand drag's volume bar";
    platform::settings().remove("last_volume");
}

// The rate button runs fast-forward's cycle and shows its rate, back to 1x after the last one.
TEST_F(PlayerControls, TheRateButtonCyclesFastForward) {
    auto& screen = openMovie();
    PlayerControlsBar& bar = screen.controlsBar();
    for (double rate : {2.0, 4.0, 8.0, 16.0, 1.0}) {
        bar.rateButton().clicked();
        // The cast drops the decimals: std::to_string(2.0) would give "2.000000" instead of the
        // "2" in "2x".
        const std::string label = std::to_string(static_cast<int>(rate)) + "x";
        EXPECT_TRUE(pumpUntil([&] { return mpv(screen)->state().rate == rate; }, 3000))
            << "rate " << mpv(screen)->state().rate;
        EXPECT_EQ(bar.rateShown(), label);
    }
}

TEST_F(PlayerControls, ALiveChannelGetsOnlyPlayVolumeAndPosition) {
    // "vod" covers the two skip buttons and the rate button, "tracks" the subtitles and audio
    // buttons.
    struct Case {
        const char* type;
        bool vod, tracks;
    } cases[] = {{"Live", false, false}, {"Movie", true, true}, {"Series", true, true}};
    for (const auto& c : cases) {
        // The screen is never put in a window: get_visible() reads each button's own flag, which
        // is set from the channel's type by construction. Nothing has played, so the position
        // reads zero for every type.
        FullscreenPlayerScreen screen(
            {ChannelRecord{{"name", "x"}, {"url", "http://127.0.0.1:1/x"}, {"type", c.type}}}, 0);
        PlayerControlsBar& bar = screen.controlsBar();
        EXPECT_TRUE(bar.playButton().get_visible()) << c.type;
        EXPECT_TRUE(bar.volumeButton().get_visible()) << c.type;
        EXPECT_EQ(bar.back30Button().get_visible(), c.vod) << c.type;
        EXPECT_EQ(bar.forward30Button().get_visible(), c.vod) << c.type;
        EXPECT_EQ(bar.rateButton().get_visible(), c.vod) << c.type;
        EXPECT_EQ(bar.subtitlesButton().get_visible(), c.tracks) << c.type;
        EXPECT_EQ(bar.audioButton().get_visible(), c.tracks) << c.type;
        EXPECT_EQ(bar.positionShown(), "00:00 / 00:00");
    }
}

}  // namespace
}  // namespace valdora::player
