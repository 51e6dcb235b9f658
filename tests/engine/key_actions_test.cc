// Key events as actions, held keys as repeats, and arrow keys moving the focus by direction.
#include "engine/key_actions.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/focus.h"
#include "tests/support/gtk_test_env.h"

namespace valdora::engine {
namespace {

using valdora::testing::activate;
using valdora::testing::pumpFor;
using valdora::testing::sendKey;
using valdora::testing::startGtk;

// Follows a key from its raw value to an action and on to a focus change. The first two tests call
// translateKey and KeyTracker directly, one for the meaning of a key in its context and one for
// its phase. The window tests send key events to real GTK widgets, where readKey joins action and
// phase for a handler, and arrow keys or direct moveFocus calls shift the focus. They need GTK
// running, so their fixture starts it once for the suite.
TEST(KeyActions, KeysTranslateToTheActionSet) {
    struct Case {
        unsigned keyval;
        KeyContext context;
        KeyAction action;
        int digit;
    };
    const KeyContext plain{};
    // In text, Backspace gives None but Escape still gives Back; with mainEnterOnly the keypad
    // Enter gives None while Return still selects.
    const KeyContext inText{true, true};
    const KeyContext mainEnterOnly{false, false};
    const Case cases[] = {
        {GDK_KEY_Return, plain, KeyAction::Select, -1},
        {GDK_KEY_Select, plain, KeyAction::Select, -1},
        {GDK_KEY_KP_Enter, plain, KeyAction::Select, -1},
        {GDK_KEY_KP_Enter, mainEnterOnly, KeyAction::None, -1},
        {GDK_KEY_Return, mainEnterOnly, KeyAction::Select, -1},
        {GDK_KEY_Escape, plain, KeyAction::Back, -1},
        {GDK_KEY_Back, plain, KeyAction::Back, -1},
        {GDK_KEY_BackSpace, plain, KeyAction::Back, -1},
        {GDK_KEY_BackSpace, inText, KeyAction::None, -1},
        {GDK_KEY_Escape, inText, KeyAction::Back, -1},
        {GDK_KEY_Up, plain, KeyAction::Up, -1},
        {GDK_KEY_KP_Down, plain, KeyAction::Down, -1},
        {GDK_KEY_Left, plain, KeyAction::Left, -1},
        {GDK_KEY_Right, plain, KeyAction::Right, -1},
        {GDK_KEY_Page_Up, plain, KeyAction::PageUp, -1},
        {GDK_KEY_Page_Down, plain, KeyAction::PageDown, -1},
        {GDK_KEY_Home, plain, KeyAction::Home, -1},
        {GDK_KEY_KP_End, plain, KeyAction::End, -1},
        {GDK_KEY_0, plain, KeyAction::Digit, 0},
        {GDK_KEY_7, plain, KeyAction::Digit, 7},
        {GDK_KEY_KP_9, plain, KeyAction::Digit, 9},
        {GDK_KEY_AudioPlay, plain, KeyAction::MediaPlay, -1},
        {GDK_KEY_AudioPause, plain, KeyAction::MediaPause, -1},
        {GDK_KEY_AudioForward, plain, KeyAction::MediaForward, -1},
        {GDK_KEY_AudioRewind, plain, KeyAction::MediaRewind, -1},
        {GDK_KEY_AudioPrev, plain, KeyAction::MediaPrevious, -1},
        {GDK_KEY_AudioNext, inText, KeyAction::MediaNext, -1},
        {GDK_KEY_Menu, plain, KeyAction::Menu, -1},
        {GDK_KEY_a, plain, KeyAction::None, -1},
        {GDK_KEY_F11, plain, KeyAction::None, -1},
    };
    for (const Case& c : cases) {
        KeyInput input = translateKey(c.keyval, KeyPhase::Down, c.context);
        EXPECT_EQ(input.action, c.action) << gdk_keyval_name(c.keyval);
        // -1 marks an action without a digit, so 0 stays free to mean the digit key 0.
        EXPECT_EQ(input.digit, c.digit) << gdk_keyval_name(c.keyval);
        EXPECT_EQ(input.keyval, c.keyval) << "the raw key stays available";
    }
}

TEST(KeyActions, AHeldKeyIsOneDownThenRepeatsUntilReleased) {
    KeyTracker tracker;
    const unsigned a = 38;
    const unsigned b = 56;
    // A braced list is evaluated from left to right, so the calls reach the tracker in the order
    // written; as function arguments they would have no fixed order.
    std::vector<KeyPhase> seen = {
        tracker.press(a),   tracker.press(a), tracker.press(b), tracker.press(a),
        tracker.release(a), tracker.press(a), tracker.press(b),
    };
    std::vector<KeyPhase> expected = {
        KeyPhase::Down, KeyPhase::Repeat, KeyPhase::Down,   KeyPhase::Repeat,
        KeyPhase::Up,   KeyPhase::Down,   KeyPhase::Repeat,
    };
    // Releasing a leaves b held, so the last press of b is a Repeat while the press of a just
    // before it is a Down.
    EXPECT_EQ(seen, expected);
    tracker.reset();
    EXPECT_EQ(tracker.press(b), KeyPhase::Down) << "after losing the keyboard a press is new";
}

class KeyWindow : public ::testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_TRUE(startGtk()); }
};

TEST_F(KeyWindow, AScreenSeesTheActionAndPhaseOfEachEvent) {
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    Gtk::Button button("Tile");
    Gtk::Entry entry;
    box.pack_start(button);
    box.pack_start(entry);
    window.add(box);
    (void)KeyTracker::of(window);
    window.show_all();
    pumpFor(30);

    std::vector<KeyInput> seen;
    bool keypadEnterSelects = true;
    // Capturing by reference lets a later change of keypadEnterSelects reach the events sent after
    // it. Returning false passes the event on to the other handlers.
    auto record = [&](GdkEventKey* event) {
        seen.push_back(readKey(window, *event, keypadEnterSelects));
        return false;
    };
    // The false argument runs the handler before the widget's default one, which could otherwise
    // consume the key unseen, as an entry does with Backspace.
    button.signal_key_press_event().connect(record, false);
    button.signal_key_release_event().connect(record, false);
    entry.signal_key_press_event().connect(record, false);

    button.grab_focus();
    sendKey(window, GDK_KEY_Down);
    sendKey(window, GDK_KEY_Down);
    sendKey(window, GDK_KEY_Down, false);
    keypadEnterSelects = false;
    sendKey(window, GDK_KEY_KP_Enter);
    sendKey(window, GDK_KEY_KP_Enter, false);
    entry.grab_focus();
    sendKey(window, GDK_KEY_BackSpace);

    struct Expected {
        KeyAction action;
        KeyPhase phase;
    };
    // The second Down has no release before it, hence Repeat. The keypad Enter is None because the
    // flag was cleared before it was sent, and Backspace is None because the entry has the focus.
    // Phases are tracked even for keys without an action.
    const Expected expected[] = {
        {KeyAction::Down, KeyPhase::Down}, {KeyAction::Down, KeyPhase::Repeat},
        {KeyAction::Down, KeyPhase::Up},   {KeyAction::None, KeyPhase::Down},
        {KeyAction::None, KeyPhase::Up},   {KeyAction::None, KeyPhase::Down},
    };
    // Stops on a mismatch, since the loop indexes expected with positions from seen.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].action, expected[i].action) << "event " << i;
        EXPECT_EQ(seen[i].phase, expected[i].phase) << "event " << i;
    }
    EXPECT_EQ(seen[3].keyval, unsigned(GDK_KEY_KP_Enter));
    EXPECT_EQ(seen[5].keyval, unsigned(GDK_KEY_BackSpace)) << "Backspace edits the text field";
}

TEST_F(KeyWindow, ArrowsMoveTheFocusInTheirDirection) {
    Gtk::Window window;
    Gtk::Grid grid;
    Gtk::Button cells[2][3];
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            cells[row][column].set_label(std::to_string(row) + std::to_string(column));
            cells[row][column].set_size_request(80, 40);
            grid.attach(cells[row][column], column, row);
        }
    }
    window.add(grid);
    window.show_all();
    pumpFor(30);
    activate(window);

    struct Step {
        unsigned keyval;
        int row;
        int column;
    };
    const Step steps[] = {
        {GDK_KEY_Right, 0, 1}, {GDK_KEY_Down, 1, 1}, {GDK_KEY_Right, 1, 2},
        {GDK_KEY_Up, 0, 2},    {GDK_KEY_Left, 0, 1}, {GDK_KEY_Down, 1, 1},
    };
    cells[0][0].grab_focus();
    for (const Step& step : steps) {
        sendKey(window, step.keyval);
        sendKey(window, step.keyval, false);
        EXPECT_EQ(window.get_focus(), &cells[step.row][step.column])
            << gdk_keyval_name(step.keyval) << " to " << step.row << step.column;
    }
    // The steps ended at row 1, column 1, so Left lands on column 0. Select names no direction, so
    // the answer is false.
    EXPECT_TRUE(moveFocus(cells[1][1], KeyAction::Left));
    EXPECT_EQ(window.get_focus(), &cells[1][0]);
    EXPECT_FALSE(moveFocus(cells[1][0], KeyAction::Select));
}

TEST_F(KeyWindow, AScrolledListKeepsTheFocusedControlInView) {
    Gtk::Window window;
    window.set_default_size(200, 200);
    Gtk::ScrolledWindow scroller;
    Gtk::Box list(Gtk::ORIENTATION_VERTICAL);
    std::vector<std::unique_ptr<Gtk::Button>> rows;
    // Thirty rows of at least 40 pixels need 1200 pixels or more, far above the window's default
    // height of 200, so the last row starts out of view.
    for (int i = 0; i < 30; ++i) {
        rows.push_back(std::make_unique<Gtk::Button>("Row " + std::to_string(i)));
        rows.back()->set_size_request(-1, 40);
        list.pack_start(*rows.back(), false, false);
    }
    scroller.add(list);
    scrollToFocus(scroller, list);
    window.add(scroller);
    window.show_all();
    pumpFor(50);
    activate(window);

    rows.front()->grab_focus();
    for (int i = 0; i < 29; ++i) {
        // rows.front() is passed at each step, yet 29 steps lead from row 0 to row 29: the move
        // starts from the focused widget, not from the one passed in.
        EXPECT_TRUE(moveFocus(*rows.front(), KeyAction::Down)) << "step " << i;
    }
    EXPECT_EQ(window.get_focus(), rows.back().get());
    pumpFor(30);
    auto adjustment = scroller.get_vadjustment();
    // Upper minus page size is the furthest scroll position: with an upper of 1200 and a page of
    // 200 it would be 1000.
    EXPECT_DOUBLE_EQ(adjustment->get_value(), adjustment->get_upper() - adjustment->get_page_size())
        << "the last row is in view";
}

}  // namespace
}  // namespace valdora::engine
