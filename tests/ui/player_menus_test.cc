// The full-screen player's menus and actions under Xvfb, on a clip made by ffmpeg with two
// audio tracks and a subtitle track: tracks and speed chosen in the menus reach libmpv, the
// action row shows what was chosen, the favourite toggles in the store, and a stream with a
// single audio track answers the audio menu with a snack bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/player/ui/controls_bar.h"
#include "app/player/ui/player_actions.h"
#include "engine/overlays.h"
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
using Action = FullscreenPlayerScreen::Action;

// Walks the widget tree depth first and stops at a button, so whatever sits inside a button is not
// looked at. The buttons come out in the order their containers list their children, and the tests
// below rely on that when they pick a row by index.
void collectButtons(Gtk::Widget& widget, std::vector<Gtk::Button*>& buttons) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
        buttons.push_back(button);
        return;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            collectButtons(*child, buttons);
        }
    }
}

// ffmpeg makes the two clips once for the whole suite; each test then serves them from its own
// provider and opens a player on one of their URLs. openRows turns the topmost overlay into a list
// of buttons, and the tests compare that list by accessible name, check mark or position.
class PlayerMenus : public testing::PlayerWindowTest {
protected:
    static void SetUpTestSuite() {
        if (!testing::startGtk()) {
            return;
        }
        std::string dir = testing::makeTempDir("tracks");
        clip = new std::string(dir + "/tracks.mkv");
        const std::string srt = dir + "/lines.srt";
        // The single cue lasts the first minute, the whole length of the 60 s clip, so its text is
        // due at whatever position a test turns the subtitles on.
        testing::writeAll(srt, "1\n00:00:00,000 --> 00:01:00,000\nMerhaba\n");
        // The order of the -map options fixes the track numbers the tests expect: the 440 Hz tone
        // is audio track 1, the 880 Hz tone audio track 2 and the cue file subtitle track 1. The
        // metadata gives the menu labels: ger with a title shows as "DE Deutsch", while eng and
        // tur have no title and show as "EN eng" and "TR tur".
        const std::string command =
            "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x120:rate=10 "
            "-f lavfi -i sine=frequency=440:sample_rate=22050 "
            "-f lavfi -i sine=frequency=880:sample_rate=22050 -i '" +
            srt +
            "' -t 60 -map 0:v -map 1:a -map 2:a -map 3:s -c:v mpeg4 -q:v 8 -c:a mp2 -c:s srt "
            "-metadata:s:a:0 language=ger -metadata:s:a:0 title=Deutsch "
            "-metadata:s:a:1 language=eng -metadata:s:s:0 language=tur -y '" +
            *clip + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        silent = new std::string(dir + "/silent.mkv");
        // This clip has a picture but neither audio nor subtitle tracks, which the test of the
        // refused audio menu and the empty subtitle menu needs. The sleep and favourite tests use
        // it because tracks don't matter to them.
        const std::string silentCommand =
            "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x120:rate=10 -t 30 "
            "-c:v mpeg4 -q:v 8 -y '" +
            *silent + "'";
        ASSERT_EQ(std::system(silentCommand.c_str()), 0) << silentCommand;
    }

    void SetUp() override {
        // The language is set before the base fixture builds the window, since the tests compare
        // menu labels as text.
        base::appLanguage().set("en");
        PlayerWindowTest::SetUp();
        provider.put("tracks.mkv", testing::readAll(*clip));
        provider.put("silent.mkv", testing::readAll(*silent));
    }

    // The rows of the menu or dialog open over the player, waiting for it to open.
    std::vector<Gtk::Button*> openRows(FullscreenPlayerScreen& screen) {
        std::vector<Gtk::Button*> rows;
        // The result of the wait is not checked here. If nothing opens within 3 s the list comes
        // back empty, and the caller's comparison of names or size fails instead.
        pumpUntil([&] { return !engine::openOverlays(screen).empty(); }, 3000);
        auto layers = engine::openOverlays(screen);
        if (!layers.empty()) {
            collectButtons(*layers.back(), rows);
        }
        return rows;
    }

    // Reads the accessible names, so the tests depend on what a screen reader would be told and
    // not on the widgets inside a row.
    static std::vector<std::string> names(const std::vector<Gtk::Button*>& rows) {
        std::vector<std::string> shown;
        for (auto* row : rows) {
            shown.push_back(row->get_accessible()->get_name());
        }
        return shown;
    }

    // The rows marked as the one in use.
    static std::vector<std::string> checkedNames(const std::vector<Gtk::Button*>& rows) {
        std::vector<std::string> checked;
        for (auto* row : rows) {
            // The row in use carries the check mark as its accessible description, which keeps it
            // apart from the name that names() compares.
            if (std::string(row->get_accessible()->get_description()) == "✓") {
                checked.push_back(row->get_accessible()->get_name());
            }
        }
        return checked;
    }

    static bool amber(widgets::PlayerActionButton& button) {
        // Compares with the exact highlight colour, so a change of that shade in the action row
        // has to be made here too.
        return button.color() == Gdk::RGBA("#FFC107");
    }

    static std::string* clip;
    static std::string* silent;
    // gtest builds a new fixture object for each test, so the provider starts anew and SetUp has
    // to put both clips into it again.
    testing::Provider provider;
};

std::string* PlayerMenus::clip = nullptr;
std::string* PlayerMenus::silent = nullptr;

// Walks through the audio, subtitle and speed menus in one player. Each choice is checked both in
// libmpv's own state and in the action row, since either could change without the other.
TEST_F(PlayerMenus, TracksAndSpeedChosenInTheMenusReachThePlayer) {
    auto& screen = open({ChannelRecord{
        {"name", "Tracks"}, {"url", provider.url("/tracks.mkv")}, {"type", "Movie"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    // libmpv reports its tracks asynchronously, so the list is polled until both audio tracks are
    // there. On failure the raw track list is printed.
    ASSERT_TRUE(pumpUntil(
        [&] { return menuTracks(mpv(screen)->state().trackList, TrackKind::Audio).size() == 2; },
        10000))
        << mpv(screen)->state().trackList;

    // Before anything is chosen, each menu marks the track libmpv picked by itself.
    ASSERT_TRUE(pumpUntil(
        [&] {
            // A track can be listed before it is marked as selected. Opening the menu in that gap
            // would show no check mark, so the test waits for the mark first.
            const auto tracks = menuTracks(mpv(screen)->state().trackList, TrackKind::Audio);
            return std::any_of(tracks.begin(), tracks.end(),
                               [](const MediaTrack& track) { return track.selected; });
        },
        10000));
    // Whether libmpv turns a subtitle track on by itself is left open here. The test reads sid and
    // expects the matching row: "no" means "Subtitles Off" is checked, anything else means the one
    // track, "TR tur".
    const std::string subtitleInUse = property(screen, "sid") == "no" ? "Subtitles Off" : "TR tur";
    screen.actionButton(Action::Subtitle).clicked();
    EXPECT_EQ(checkedNames(openRows(screen)), std::vector<std::string>{subtitleInUse});
    // Closing the menu without a choice leaves libmpv's own selection in place for the audio check
    // that follows. The wait for an empty overlay list matters because openRows returns as soon as
    // any overlay is open, and would otherwise read the old menu.
    engine::dismissOverlay(*engine::openOverlays(screen).back());
    ASSERT_TRUE(pumpUntil([&] { return engine::openOverlays(screen).empty(); }, 3000));
    screen.actionButton(Action::Audio).clicked();
    auto rows = openRows(screen);
    ASSERT_EQ(names(rows), (std::vector<std::string>{"DE Deutsch", "EN eng"}));
    EXPECT_EQ(checkedNames(rows), std::vector<std::string>{"DE Deutsch"});
    // The audio menu has no "off" row, so row index 1 is the second track, and libmpv, which
    // numbers tracks of each kind from 1, reports aid 2.
    rows[1]->clicked();
    EXPECT_TRUE(pumpUntil([&] { return property(screen, "aid") == "2"; }, 3000))
        << "aid " << property(screen, "aid");
    // The selection is remembered by language code here, not by libmpv's track number.
    EXPECT_EQ(screen.actions().selectedAudio(), "eng");
    EXPECT_TRUE(amber(screen.actionButton(Action::Audio)));

    screen.actionButton(Action::Subtitle).clicked();
    rows = openRows(screen);
    ASSERT_EQ(names(rows), (std::vector<std::string>{"Subtitles Off", "TR tur"}));
    // In this menu "Subtitles Off" takes index 0, so index 1 is the first subtitle track and sid
    // becomes 1, unlike the audio menu, where index 1 gave aid 2.
    rows[1]->clicked();
    EXPECT_TRUE(pumpUntil([&] { return property(screen, "sid") == "1"; }, 3000))
        << "sid " << property(screen, "sid");
    // A selected track is not yet a shown line: the text has to be decoded and passed on to the
    // screen, hence the longer wait.
    EXPECT_TRUE(pumpUntil([&] { return screen.subtitleShown() == "Merhaba"; }, 10000));
    EXPECT_TRUE(amber(screen.actionButton(Action::Subtitle)));
    // The chosen track is checked when the menu opens again; "Subtitles Off" turns them off.
    screen.actionButton(Action::Subtitle).clicked();
    rows = openRows(screen);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::string(rows[1]->get_accessible()->get_description()), "✓");
    rows[0]->clicked();
    EXPECT_TRUE(pumpUntil([&] { return property(screen, "sid") == "no"; }, 3000));
    EXPECT_FALSE(amber(screen.actionButton(Action::Subtitle)));

    screen.actionButton(Action::Speed).clicked();
    rows = openRows(screen);
    ASSERT_EQ(names(rows), (std::vector<std::string>{"Normal (1x)", "1.25x", "1.50x", "2x", "4x"}));
    // Index 2 is "1.50x". The value 1.5 has an exact binary form, so the comparisons below can use
    // plain equality.
    rows[2]->clicked();
    EXPECT_TRUE(pumpUntil([&] { return mpv(screen)->state().rate == 1.5; }, 3000));
    EXPECT_EQ(screen.actions().playbackRate().chosen(), 1.5);
    EXPECT_EQ(screen.specialPlayback().playbackSpeed(), 1.5) << "where fast-forward returns to";
    EXPECT_TRUE(amber(screen.actionButton(Action::Speed)));
}

// The subtitle menu opens by the action row's button, the S key and the controls bar's button,
// each time below the action row's button; F1 opens the quick actions.
TEST_F(PlayerMenus, TheSubtitleMenuOpensByTheButtonTheSKeyAndTheControlsBar) {
    auto& screen = open({ChannelRecord{
        {"name", "Tracks"}, {"url", provider.url("/tracks.mkv")}, {"type", "Movie"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    // The menu must not be opened before libmpv has listed the subtitle track, because without one
    // it shows a single disabled entry instead of the expected two rows.
    ASSERT_TRUE(pumpUntil(
        [&] { return !menuTracks(mpv(screen)->state().trackList, TrackKind::Subtitle).empty(); },
        10000))
        << mpv(screen)->state().trackList;
    const std::vector<std::string> expected = {"Subtitles Off", "TR tur"};
    // The name goes into the trace, so a failure inside the loop tells which way of opening the
    // menu broke.
    struct Way {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"the action row's button", [&] { screen.actionButton(Action::Subtitle).clicked(); }},
        {"the S key", [&] { testing::tapKey(*window, GDK_KEY_s); }},
        {"the controls bar's button", [&] { screen.controlsBar().subtitlesButton().clicked(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.open();
        EXPECT_EQ(names(openRows(screen)), expected);
        auto layers = engine::openOverlays(screen);
        // Exactly one layer means that a single click or key press did not open the menu twice.
        // The names alone would not show it, as openRows reads just the topmost layer.
        ASSERT_EQ(layers.size(), 1u);
        engine::dismissOverlay(*layers.back());
        ASSERT_TRUE(pumpUntil([&] { return engine::openOverlays(screen).empty(); }, 3000));
        pumpFor(100);
    }
    testing::tapKey(*window, GDK_KEY_F1);
    EXPECT_EQ(names(openRows(screen)),
              (std::vector<std::string>{"Sleep Timer", "Favorilere Ekle"}));
    engine::dismissOverlay(*engine::openOverlays(screen).back());
}

TEST_F(PlayerMenus, TheSleepMenuStartsAndCancelsTheCountdown) {
    auto& screen = open({ChannelRecord{
        {"name", "Sleepy"}, {"url", provider.url("/silent.mkv")}, {"type", "Movie"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    screen.actionButton(Action::Sleep).clicked();
    auto rows = openRows(screen);
    ASSERT_EQ(names(rows), (std::vector<std::string>{"15 min", "30 min", "60 min", "90 min"}));
    rows[0]->clicked();
    // The countdown is in whole minutes and still reads 15 shortly after the choice; 0 stands for
    // no timer running, as the cancelling below shows.
    EXPECT_TRUE(pumpUntil([&] { return screen.actions().sleepMinutesLeft() == 15; }, 3000));
    EXPECT_TRUE(screen.actions().sleepBadge().get_visible());
    EXPECT_EQ(std::string(screen.actions().sleepBadge().get_accessible()->get_name()), "15min");

    screen.actionButton(Action::Sleep).clicked();
    rows = openRows(screen);
    // While a timer runs the menu has a fifth row after the four durations, so index 4 is
    // "Cancel". It was absent when the menu was first opened.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(std::string(rows[4]->get_accessible()->get_name()), "Cancel");
    rows[4]->clicked();
    EXPECT_TRUE(pumpUntil([&] { return screen.actions().sleepMinutesLeft() == 0; }, 3000));
    EXPECT_FALSE(screen.actions().sleepBadge().get_visible());
}

// The user reads a menu for longer than the overlays' 3 s hide delay before choosing: the
// overlays, with the button the menu hangs below and the sleep badge that confirms the choice,
// are still there when it closes.
TEST_F(PlayerMenus, TheOverlaysStayWhileAMenuOverThemIsOpen) {
    auto& screen = open({ChannelRecord{
        {"name", "Sleepy"}, {"url", provider.url("/silent.mkv")}, {"type", "Movie"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    for (Action action : {Action::Speed, Action::Sleep}) {
        SCOPED_TRACE(action == Action::Speed ? "speed menu" : "sleep menu");
        // A tap on the picture shows the overlays and starts their hide timer.
        screen._toggleOverlays();
        screen.actionButton(action).clicked();
        auto rows = openRows(screen);
        ASSERT_FALSE(rows.empty());
        // The pause is 500 ms longer than the 3 s hide delay, so a hide timer that kept running
        // under the menu would have fired before the check.
        pumpFor(3500);
        EXPECT_TRUE(screen.overlaysShown()) << "hidden under the open menu";
        // The first row is "Normal (1x)" in the speed menu and "15 min" in the sleep menu, and the
        // latter is why 15 minutes are expected after the loop.
        rows[0]->clicked();
        ASSERT_TRUE(pumpUntil([&] { return engine::openOverlays(screen).empty(); }, 3000));
        // 300 ms is far below the hide delay, so overlays missing now were hidden by the closing
        // of the menu and not by a newly started timer.
        pumpFor(300);
        EXPECT_TRUE(screen.overlaysShown()) << "hidden once the menu closed";
    }
    EXPECT_EQ(screen.actions().sleepMinutesLeft(), 15);
    // A drawable widget is both visible and mapped, so this also fails when the badge itself is
    // visible but something around it is hidden.
    EXPECT_TRUE(pumpUntil([&] { return screen.actions().sleepBadge().get_is_drawable(); }, 1000));
}

// The clip has no audio track at all, so the audio menu is refused here for having none to choose
// from. The subtitle menu does open, with one insensitive row as its message.
TEST_F(PlayerMenus, ASingleAudioTrackGivesTheSnackBarAndNoSubtitlesADisabledEntry) {
    auto& screen = open({ChannelRecord{
        {"name", "Silent"}, {"url", provider.url("/silent.mkv")}, {"type", "Movie"}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    pumpFor(500);
    screen.actionButton(Action::Audio).clicked();
    pumpFor(300);
    // Checked 300 ms after the click, to prove that the refusal waits for tracks that may still
    // arrive. The poll that follows then allows up to 3 s for the snack bar.
    EXPECT_EQ(engine::shownSnackBar(screen), nullptr) << "refused before the 700 ms wait";
    EXPECT_TRUE(pumpUntil([&] { return engine::shownSnackBar(screen) != nullptr; }, 3000));
    EXPECT_TRUE(engine::openOverlays(screen).empty());

    screen.actionButton(Action::Subtitle).clicked();
    auto rows = openRows(screen);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::string(rows[0]->get_accessible()->get_name()),
              "No embedded subtitles found in this content.");
    EXPECT_FALSE(rows[0]->get_sensitive());
    engine::dismissOverlay(*engine::openOverlays(screen).back());
}

TEST_F(PlayerMenus, TheFavouriteButtonTogglesTheEntryInTheStore) {
    auto& store = platform::settings();
    // An unrelated entry is stored first, so the test can show that adding and removing the
    // channel leaves the others untouched.
    store.setString("iptv_favorites", R"([{"name":"Kept","url":"http://kept"}])");
    const std::string url = provider.url("/silent.mkv");
    auto& screen =
        open({ChannelRecord{{"name", "Fav"}, {"url", url}, {"type", "Movie"}, {"logo", ""}}});
    ASSERT_TRUE(pumpUntil([&] { return screen.controller().hasVideo(); }, 10000));
    EXPECT_FALSE(screen.actions()._isFavorite());
    screen.actionButton(Action::Favourite).clicked();
    // The stored text is compared exactly, which pins the format: the new entry goes last, its
    // fields keep the order name, url, type, logo, and an empty logo is still written.
    EXPECT_EQ(store.getString("iptv_favorites"),
              R"([{"name":"Kept","url":"http://kept"},{"name":"Fav","url":")" + url +
                  R"(","type":"Movie","logo":""}])");
    EXPECT_TRUE(screen.actions()._isFavorite());
    EXPECT_EQ(screen.actionButton(Action::Favourite).color(), Gdk::RGBA("#FF4081"));
    // The second click must find the entry it added and take out that one alone, which brings the
    // stored text back to what it was at the start.
    screen.actionButton(Action::Favourite).clicked();
    EXPECT_EQ(store.getString("iptv_favorites"), R"([{"name":"Kept","url":"http://kept"}])");

    // An unreadable stored list stays as it is, and the user is told.
    store.setString("iptv_favorites", "{broken");
    screen.actionButton(Action::Favourite).clicked();
    EXPECT_EQ(store.getString("iptv_favorites"), "{broken");
    EXPECT_NE(engine::shownSnackBar(screen), nullptr);
    // This fixture does not install a store of its own, so the broken text is removed to keep it
    // from reaching tests that run later in the same process.
    store.remove("iptv_favorites");
}

}  // namespace
}  // namespace valdora::player
