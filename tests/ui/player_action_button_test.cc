// The player's action buttons under Xvfb: a focused button runs on Enter and Select, never on
// Space, which goes on to the screen around it.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include "app/widgets/player_action_button.h"
#include "tests/support/gtk_test_env.h"
#include "tests/support/virtual_list_events.h"

namespace valdora::player {
namespace {

using testing::pumpFor;

TEST(PlayerActionButton, RunsOnEnterAndSelectButNotOnSpace) {
    ASSERT_TRUE(testing::startGtk()) << "no display";
    Gtk::Window window;
    Gtk::Box box;
    widgets::PlayerActionButton button(engine::kArrowBack, Gdk::RGBA("#9E9E9E"));
    int runs = 0;
    int reachedBox = 0;
    button.setAction([&] { ++runs; });
    box.signal_key_press_event().connect([&](GdkEventKey*) {
        ++reachedBox;
        return true;
    });
    box.add(button);
    window.add(box);
    window.show_all();
    pumpFor(200);
    button.grab_focus();
    pumpFor(100);
    ASSERT_TRUE(button.is_focus());

    struct Case {
        guint keyval;
        int runs;
        int reachedBox;
    } cases[] = {
        {GDK_KEY_space, 0, 1},    {GDK_KEY_KP_Space, 0, 1}, {GDK_KEY_Return, 1, 0},
        {GDK_KEY_KP_Enter, 1, 0}, {GDK_KEY_Select, 1, 0},
    };
    for (const auto& c : cases) {
        runs = 0;
        reachedBox = 0;
        testing::tapKey(window, c.keyval);
        pumpFor(300);
        EXPECT_EQ(runs, c.runs) << gdk_keyval_name(c.keyval);
        EXPECT_EQ(reachedBox, c.reachedBox) << gdk_keyval_name(c.keyval);
    }
}

}  // namespace
}  // namespace valdora::player
