/*
 * Checks small widgets used across the application by driving them in real GTK windows: clock,
 * back button, focus wrapper, watch history card and icon lookup. Time comes from a function the
 * test controls, and screens from a Route with a fixed answer to going back. Most tests build a
 * window, trigger a click, key or focus change and read the state the widget exposes. Where the
 * result arrives through the main loop, they pump until it shows or a time limit passes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ui/valdora_app.h"
#include "app/home/ui/watch_history_item.h"
#include "app/widgets/clock_text.h"
#include "app/widgets/tv_back_button.h"
#include "app/widgets/tv_scrollable_focus.h"
#include "engine/material_icon.h"
#include "engine/navigator.h"
#include "tests/support/amber_pixels.h"
#include "tests/support/gtk_test_env.h"

namespace valdora::home {
namespace {

using namespace std::chrono;

// Local wall-clock time in the tests' pinned zone (Europe/Istanbul, UTC+3).
system_clock::time_point istanbul(int hour, int minute) {
    // The hour is turned into UTC by taking off 3. For 00:00 this gives -3 hours, which chrono
    // accepts and which lands on 21:00 UTC of the day before.
    return sys_days{year{2026} / 3 / 5} + hours{hour - 3} + minutes{minute};
}

class SharedElementsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testing::startGtk()); }
};

TEST_F(SharedElementsTest, ClockShowsTwoDigitHoursAndMinutes) {
    struct Case {
        int hour;
        int minute;
        const char* shown;
    };
    // 9:03 checks the zero padding of both parts, 0:00 that midnight is not written as 24, and
    // 23:59 the upper end.
    const Case cases[] = {{9, 3, "09:03"}, {21, 40, "21:40"}, {0, 0, "00:00"}, {23, 59, "23:59"}};
    for (const auto& c : cases) {
        EXPECT_EQ(widgets::formatClockTime(istanbul(c.hour, c.minute)), c.shown);
    }
}

TEST_F(SharedElementsTest, ClockFollowsItsClockOnEachTick) {
    system_clock::time_point now = istanbul(9, 3);
    // The clock reads the time through a reference to `now`, so `now` is declared first and
    // outlives it. The first text is there on construction, before any tick or window.
    widgets::ClockText clock([&] { return now; });
    EXPECT_EQ(clock.get_text(), "09:03");
    now = istanbul(21, 40);
    Gtk::Window window;
    window.add(clock);
    window.show_all();
    EXPECT_TRUE(testing::pumpUntil([&] { return clock.get_text() == "21:40"; }, 3000));
}

// A screen that gives a fixed answer when asked to go back and counts how often it was asked, so a
// test can tell a refused step back from one that never reached the route.
class Route : public engine::Screen {
public:
    explicit Route(engine::BackAnswer answer = engine::BackAnswer::Leave) : m_answer(answer) {}
    engine::BackAnswer onBack() override {
        ++backs;
        return m_answer;
    }
    int backs = 0;

private:
    engine::BackAnswer m_answer;
};

TEST_F(SharedElementsTest, BackButtonPopsOrLetsTheRouteDecide) {
    Gtk::Window window;
    engine::Navigator navigator;
    window.add(navigator);
    auto first = std::make_unique<Route>();
    Route* firstRoute = first.get();
    navigator.push(std::move(first));

    widgets::TvBackButton onFirst(Gdk::RGBA("white"));
    firstRoute->pack_start(onFirst);
    window.show_all();
    // This route answers Leave, yet it is the only one on the stack, so the click must not pop it.
    onFirst.clicked();
    EXPECT_EQ(navigator.depth(), 1u) << "the first route was left";

    auto refusing = std::make_unique<Route>(engine::BackAnswer::Stay);
    Route* refusingRoute = refusing.get();
    auto* refusingButton = Gtk::make_managed<widgets::TvBackButton>(Gdk::RGBA("white"));
    refusingRoute->pack_start(*refusingButton);
    navigator.push(std::move(refusing));
    window.show_all();
    refusingButton->clicked();
    EXPECT_EQ(navigator.depth(), 2u);
    EXPECT_EQ(refusingRoute->backs, 1) << "the route's own back handling did not run";

    auto leaving = std::make_unique<Route>();
    auto* leavingButton = Gtk::make_managed<widgets::TvBackButton>(Gdk::RGBA("white"));
    leaving->pack_start(*leavingButton);
    navigator.push(std::move(leaving));
    window.show_all();
    leavingButton->clicked();
    // The push made the depth 3 and the click brought it back to 2. The leaving route and its
    // button are gone, and the refusing route is on top again for the next step.
    EXPECT_EQ(navigator.depth(), 2u);

    int pressed = 0;
    auto* own = Gtk::make_managed<widgets::TvBackButton>(Gdk::RGBA("white"), [&] { ++pressed; });
    navigator.top()->pack_start(*own);
    window.show_all();
    own->clicked();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(navigator.depth(), 2u) << "a button with its own action popped the route";
}

TEST_F(SharedElementsTest, BackButtonIconTurnsAmberWithFocus) {
    Gtk::Window window;
    Gtk::Box box;
    Gtk::Button other("other");
    widgets::TvBackButton button(Gdk::RGBA("rgba(255,255,255,0.7)"));
    // Packed first so that it comes before the back button in the focus order; it also gives the
    // focus somewhere to go at the end.
    box.pack_start(other);
    box.pack_start(button);
    window.add(box);
    window.show_all();
    testing::pumpFor(100);
    EXPECT_FALSE(button.focused());
    EXPECT_EQ(button.iconColor(), Gdk::RGBA("rgba(255,255,255,0.7)"));
    window.present();
    button.grab_focus();
    ASSERT_TRUE(testing::pumpUntil([&] { return button.focused(); }, 2000));
    EXPECT_EQ(button.iconColor(), Gdk::RGBA("#FFC107"));
    other.grab_focus();
    ASSERT_TRUE(testing::pumpUntil([&] { return !button.focused(); }, 2000));
}

TEST_F(SharedElementsTest, FocusWrapperReportsFocusOfItselfAndItsControls) {
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    Gtk::Button outside("outside");
    Gtk::Button inner("inner");
    std::vector<bool> reports;
    widgets::TvScrollableFocus wrapper(inner, nullptr, [&](bool f) { reports.push_back(f); });
    Gtk::Label plain("plain");
    widgets::TvScrollableFocus silent(plain);  // no report callback: focus works all the same
    box.pack_start(outside);
    box.pack_start(wrapper);
    box.pack_start(silent);
    window.add(box);
    window.show_all();
    outside.grab_focus();
    testing::pumpFor(50);
    // Showing the window and moving the focus outside may already have caused reports, so the list
    // starts empty from a known state.
    reports.clear();

    wrapper.grab_focus();
    inner.grab_focus();  // still inside: no change to report
    silent.grab_focus();
    EXPECT_EQ(window.get_focus(), &silent);
    // Entering the wrapper reports true, moving on to its inner button reports nothing, and
    // leaving for the other wrapper reports false.
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

TEST_F(SharedElementsTest, FocusWrapperUsesAGivenNodeAndLeavesItAlive) {
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    Gtk::Button outside("outside");
    box.pack_start(outside);
    window.add(box);
    // The nodes are declared outside the block below, so they outlive the wrapper that borrows
    // them.
    widgets::FocusNode first;
    widgets::FocusNode second;
    int firstChanges = 0;
    sigc::connection counting = first.signalChanged().connect([&] { ++firstChanges; });
    std::optional<bool> last;
    {
        Gtk::Label label("item");
        widgets::TvScrollableFocus wrapper(label, &first, [&](bool f) { last = f; });
        box.pack_start(wrapper);
        window.show_all();
        first.requestFocus();
        EXPECT_EQ(last, true);
        EXPECT_EQ(window.get_focus(), &wrapper);

        // Rebuilt with another node: the element follows it, the first one is let go.
        const int firstBefore = firstChanges;
        wrapper.setFocusNode(&second);
        outside.grab_focus();
        EXPECT_EQ(last, false);
        EXPECT_EQ(firstChanges, firstBefore) << "a detached node still reported";
        second.requestFocus();
        EXPECT_TRUE(second.hasFocus());
        EXPECT_EQ(last, true);
        EXPECT_EQ(first.widget(), nullptr);
    }
    // The given nodes outlive the element and can be reused.
    EXPECT_EQ(second.widget(), nullptr);
    EXPECT_GE(firstChanges, 1);
    // `firstChanges` is destroyed before `first`, which was declared earlier, so the lambda that
    // refers to it is dropped here.
    counting.disconnect();
}

TEST_F(SharedElementsTest, FocusWrapperRoutesKeysAndTakesFocusWhenAsked) {
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    Gtk::Button outside("outside");
    Gtk::Label label("item");
    std::vector<unsigned> keys;
    widgets::TvScrollableFocus wrapper(
        label, nullptr, {},
        [&](GdkEventKey* event) {
            // Both keys are recorded, but only Return is claimed. The wrapper has to pass that on
            // as the result of event(): true for Return, false for the letter, which leaves the
            // letter free for other handlers.
            keys.push_back(event->keyval);
            return event->keyval == GDK_KEY_Return ? widgets::KeyEventResult::Handled
                                                   : widgets::KeyEventResult::Ignored;
        },
        true);
    box.pack_start(outside);
    box.pack_start(wrapper);
    window.add(box);
    window.show_all();
    EXPECT_EQ(window.get_focus(), &wrapper) << "autofocus did not take the focus";

    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // Freeing the event releases its window, so the event needs a reference of its own; without it
    // the window would lose one it still needs.
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.keyval = GDK_KEY_Return;
    EXPECT_TRUE(wrapper.event(event));
    event->key.keyval = GDK_KEY_a;
    EXPECT_FALSE(wrapper.event(event));
    gdk_event_free(event);
    EXPECT_EQ(keys, (std::vector<unsigned>{GDK_KEY_Return, GDK_KEY_a}));
}

TEST_F(SharedElementsTest, WatchHistoryItemWithoutLogoShowsTheIconAndFetchesNothing) {
    int taps = 0;
    WatchHistoryItem empty("", "Kanal D", "Live", [&] { ++taps; });
    EXPECT_EQ(empty.logoImage(), nullptr);
    EXPECT_EQ(empty.nameLabel().get_text(), "Kanal D");

    WatchHistoryItem withLogo("http://127.0.0.1:1/logo.png", "<b>Film</b>", "Movie", [] {});
    ASSERT_NE(withLogo.logoImage(), nullptr);
    EXPECT_EQ(withLogo.nameLabel().get_text(), "<b>Film</b>") << "the name must stay plain text";
    EXPECT_EQ(empty.get_accessible()->get_role(), Atk::ROLE_PUSH_BUTTON);
    EXPECT_EQ(empty.get_accessible()->get_name(), "Kanal D");

    // The card's looks come from the theme, as in the application's window.
    core::ValdoraApp::applyTheme();
    Gtk::Window window;
    window.get_style_context()->add_class("valdora-root");
    window.add(empty);
    window.show_all();
    window.present();
    empty.grab_focus();
    EXPECT_TRUE(testing::pumpUntil([&] { return empty.focused(); }, 2000));
    // Gives the focused look time to be drawn before pixels are read.
    testing::pumpFor(300);
    // Samples a strip 3 pixels high along the top edge and leaves out 8 pixels at either end, away
    // from the corners. On a card 200 wide it covers 184 pixels, from 8 to 192.
    EXPECT_GT(testing::amberPixels(empty, 8, 0, empty.get_allocated_width() - 16, 3), 20)
        << "the focused card's amber ring";
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.keyval = GDK_KEY_Return;
    empty.event(event);
    gdk_event_free(event);
    EXPECT_EQ(taps, 1);
}

TEST_F(SharedElementsTest, MaterialIconsDrawFromTheFontOrFallBack) {
    struct Case {
        engine::MaterialGlyph glyph;
        bool fromFont;
        const char* fallback;
    };
    // A glyph resolves to font text or to a fallback icon name, never both in these cases. The
    // last two have no usable glyph: one has an unknown name and code 0, the other no name and a
    // Unicode noncharacter.
    const Case cases[] = {
        {engine::kArrowBack, true, ""},
        {{"home", 58136}, true, ""},
        {{"rocket_launch", 984413}, true, ""},
        {{"no_such_icon_name", 0}, false, "image-missing-symbolic"},
        {{"", 0x10FFFE}, false, "image-missing-symbolic"},
    };
    for (const auto& c : cases) {
        auto source = engine::resolveMaterialIcon(c.glyph);
        EXPECT_EQ(!source.fontText.empty(), c.fromFont) << c.glyph.name;
        EXPECT_EQ(source.fallbackIconName, c.fallback) << c.glyph.name;
    }
}

}  // namespace
}  // namespace valdora::home
