// The player settings screen in a window: what it shows with nothing stored, the buffer and
// decoder dialogs writing only a changed choice, the decoder in use followed live, the start
// channel's removal, and a switch toggled by keys that keeps a visible focus.
#include "app/player/ui/player_settings_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/core/ui/valdora_app.h"
#include "engine/overlays.h"
#include "platform/settings_store.h"
#include "tests/support/amber_pixels.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/test_env.h"
#include "tests/support/virtual_list_events.h"

namespace valdora::player {
namespace {

using testing::pumpUntil;

// Collects the option rows of a dialog in child order. It does not descend into a button, so one
// row counts once even if its content has buttons of its own, and the indexes given to pick stay
// those of the options.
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

// Gives each test a new settings database and a window with a navigator. A test that needs stored
// values must write them before it calls open, so that the screen finds them when it is built.
class PlayerSettingsWindow : public ::testing::Test {
protected:
    // Before the fixture's widgets are made.
    static void SetUpTestSuite() { testing::startGtk(); }

    void SetUp() override {
        ASSERT_TRUE(testing::startGtk());
        base::appLanguage().set("en");
        // A database in a new temporary directory lets the tests check that a key was not written,
        // which would mean nothing if values from an earlier test were still there.
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("settings") + "/settings.db"));
        // The decoder in use is kept in an app-wide notifier and not in the store, so replacing
        // the store doesn't reset it.
        base::activeHwdec().set("");
        // The rows' and switches' focus rings come from the style sheet.
        core::ValdoraApp::applyTheme();
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        window.set_default_size(800, 600);
        // A plain screen lies at the bottom of the stack, so the settings screen is pushed over
        // another one.
        navigator.push(std::make_unique<engine::Screen>());
        window.show_all();
    }

    void TearDown() override {
        // Pops until the navigator reports nothing left to pop, so the screens are gone before the
        // fixture's members are destroyed.
        while (navigator.pop()) {
        }
    }

    PlayerSettingsScreen& open() {
        auto screen = std::make_unique<PlayerSettingsScreen>();
        // The navigator takes ownership, so the pointer is taken before the move. The returned
        // reference is good until the screen is popped, here in TearDown.
        auto* raw = screen.get();
        navigator.push(std::move(screen));
        return *raw;
    }

    // Picks row `index` of the dialog opened by `row`, once it is open.
    void pick(PlayerSettingsScreen& screen, Gtk::Button& row, std::size_t index,
              std::vector<std::string>* shown = nullptr) {
        row.clicked();
        // An ASSERT in this helper returns from the helper alone. The calling test goes on, and
        // its own checks then fail as well.
        ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(screen).empty(); }, 2000));
        std::vector<Gtk::Button*> rows;
        collectButtons(*engine::openOverlays(screen).back(), rows);
        ASSERT_GT(rows.size(), index);
        if (shown) {
            // Names are appended and the list is not emptied first, so a caller that reuses it for
            // another dialog has to clear it in between.
            for (auto* option : rows) {
                shown->push_back(option->get_accessible()->get_name());
            }
        }
        rows[index]->clicked();
        // The next pick must not start while this dialog is still open, or it would take the old
        // rows for its own.
        ASSERT_TRUE(pumpUntil([&] { return engine::openOverlays(screen).empty(); }, 2000));
        testing::pumpFor(50);
    }

    // Members are destroyed in reverse order: the navigator first, then the overlay that holds it,
    // and the window last.
    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
};

TEST_F(PlayerSettingsWindow, NothingStoredShowsTheDefaults) {
    auto& screen = open();
    EXPECT_TRUE(screen.hardwareAccelSwitch().get_active());
    EXPECT_TRUE(screen.autoPlaySwitch().get_active());
    EXPECT_EQ(screen.bufferShown(), "32 MB");
    EXPECT_EQ(screen.decoderShown(), "Auto (recommended)");
    EXPECT_EQ(screen.startChannelShown(), "Not set");
    EXPECT_FALSE(screen.clearStartChannelButton().get_visible());
    // Showing defaults must not store them. An empty store after opening proves that the values
    // above come from the code and not from a write made on the way.
    EXPECT_TRUE(platform::settings().keys().empty());
}

// A switch toggled by keys keeps the focus and goes on showing it.
TEST_F(PlayerSettingsWindow, ASwitchToggledByKeysKeepsAVisibleFocus) {
    auto& screen = open();
    testing::activate(window);
    testing::pumpFor(100);
    for (Gtk::Switch* toggle : {&screen.hardwareAccelSwitch(), &screen.autoPlaySwitch()}) {
        // The ring is looked for in the whole settings row, two levels above the switch, so it
        // counts even where it is drawn outside the switch's own area.
        Gtk::Widget& row = *toggle->get_parent()->get_parent();
        SCOPED_TRACE(toggle->get_accessible()->get_name());
        EXPECT_EQ(testing::amberPixels(row), 0) << "no ring without the focus";
        toggle->grab_focus();
        // Return and space each have to toggle once, so after both the switch is back at its first
        // value. Comparing with the state read just before each key makes the check independent of
        // the default.
        for (guint key : {GDK_KEY_Return, GDK_KEY_space}) {
            const bool before = toggle->get_active();
            testing::tapKey(window, key);
            testing::pumpFor(250);
            EXPECT_NE(toggle->get_active(), before);
            EXPECT_EQ(window.get_focus(), toggle);
            EXPECT_GT(testing::amberPixels(row), 20) << "the focused switch draws a ring";
        }
    }
}

TEST_F(PlayerSettingsWindow, TheDialogsStoreOnlyAChangedChoice) {
    auto& store = platform::settings();
    auto& screen = open();
    std::vector<std::string> options;
    // Index 0 is "32 MB", the size already in force by default, so this pick confirms the current
    // choice and must leave the key out of the store.
    pick(screen, screen.bufferRow(), 0, &options);
    EXPECT_EQ(options, (std::vector<std::string>{"32 MB", "64 MB", "128 MB", "256 MB"}));
    EXPECT_EQ(std::string(screen.bufferRow().get_accessible()->get_description()), "32 MB");
    EXPECT_FALSE(store.contains("buffer_size_mb")) << "the size already chosen was written";
    pick(screen, screen.bufferRow(), 1);
    EXPECT_EQ(store.getInt("buffer_size_mb"), 64);
    EXPECT_EQ(screen.bufferShown(), "64 MB");

    options.clear();
    // The third option is shown as "Software" but stored as "sw"; the label and the stored value
    // are separate, so a changed label must not change what is written.
    pick(screen, screen.decoderRow(), 2, &options);
    EXPECT_EQ(options, (std::vector<std::string>{"Auto (recommended)", "Hardware", "Software"}));
    EXPECT_EQ(store.getString("decoder_mode"), "sw");
    EXPECT_EQ(screen.decoderShown(), "Software");

    // The switch is on by default, so turning it off is a real change and gets stored. The other
    // switch was not touched, and its key must still be missing.
    screen.autoPlaySwitch().set_active(false);
    EXPECT_EQ(store.getBool("auto_play"), false);
    EXPECT_FALSE(store.contains("hardware_accel"));
}

TEST_F(PlayerSettingsWindow, AnOddBufferSizeIsShownAsStoredWithNoChoiceMarked) {
    platform::settings().setInt("buffer_size_mb", 48);
    auto& screen = open();
    EXPECT_EQ(screen.bufferShown(), "48 MB");
    // 48 is none of the four sizes on offer (32, 64, 128, 256), so the choice is empty although
    // the row still shows the stored number.
    EXPECT_FALSE(screen.state().bufferSizeChoice());
    screen.bufferRow().clicked();
    ASSERT_TRUE(pumpUntil([&] { return !engine::openOverlays(screen).empty(); }, 2000));
    std::vector<Gtk::Button*> rows;
    collectButtons(*engine::openOverlays(screen).back(), rows);
    ASSERT_EQ(rows.size(), 4u);
    for (auto* row : rows) {
        EXPECT_EQ(std::string(row->get_accessible()->get_description()), "")
            << row->get_accessible()->get_name();
    }
    // Closing the dialog without a pick must not round the odd size to one of the options, so 48
    // is still expected in the store.
    engine::dismissOverlay(*engine::openOverlays(screen).back());
    ASSERT_TRUE(pumpUntil([&] { return engine::openOverlays(screen).empty(); }, 2000));
    EXPECT_EQ(platform::settings().getInt("buffer_size_mb"), 48);
}

TEST_F(PlayerSettingsWindow, TheDecoderInUseIsFollowedWhileTheScreenIsOpen) {
    auto& screen = open();
    EXPECT_EQ(screen.decoderSubtitleShown().find("Currently active"), std::string::npos);
    base::activeHwdec().set("vaapi");
    // No events are pumped between the change and this check, so the subtitle has to be updated
    // within the notifier's set call itself.
    EXPECT_NE(screen.decoderSubtitleShown().find("Currently active: vaapi"), std::string::npos)
        << screen.decoderSubtitleShown();
    base::activeHwdec().set("");
}

TEST_F(PlayerSettingsWindow, RemoveTakesAwayAStartChannelWithAnEmptyName) {
    auto& store = platform::settings();
    store.setString("start_channel_url", "http://a");
    store.setString("start_channel_name", "");
    auto& screen = open();
    // The text and the button are decided separately: an empty name reads "Not set", yet the
    // button stays, since there is still a stored channel to remove.
    EXPECT_EQ(screen.startChannelShown(), "Not set");
    ASSERT_TRUE(screen.clearStartChannelButton().get_visible());
    screen.clearStartChannelButton().clicked();
    // Both keys have to go; a leftover URL or name would be half a start channel.
    EXPECT_FALSE(store.contains("start_channel_url"));
    EXPECT_FALSE(store.contains("start_channel_name"));
    EXPECT_FALSE(screen.clearStartChannelButton().get_visible());
}

}  // namespace
}  // namespace valdora::player
