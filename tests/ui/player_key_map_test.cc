// The keyboard's and the remote's keys as the full-screen player's logical keys: the kit's
// actions first, then the player's own letters.
#include "app/player/ui/player_key_map.h"

#include <gtest/gtest.h>

#include "tests/player/player_key_names.h"

namespace valdora::player {
namespace {

using Key = PlayerKey;

// Each row goes through translateKey and then playerKeyOf, so a failing row can come from either
// step. The letters are pinned in both cases (s and S give Subtitles), and keypad variants must
// match their plain keys. The Key::Other rows at the end pin keys without a player meaning, such
// as a, 5 and Home; giving one of them a function means changing its row here.
TEST(PlayerKeyMap, KeysBecomeThePlayersKeys) {
    struct Case {
        unsigned keyval;
        Key expected;
    };
    const Case cases[] = {
        {GDK_KEY_Return, Key::PlayPause},
        {GDK_KEY_KP_Enter, Key::PlayPause},
        {GDK_KEY_ISO_Enter, Key::PlayPause},
        {GDK_KEY_Select, Key::PlayPause},
        {GDK_KEY_space, Key::PlayPause},
        {GDK_KEY_KP_Space, Key::PlayPause},
        {GDK_KEY_AudioPlay, Key::PlayPause},
        {GDK_KEY_AudioPause, Key::Pause},
        {GDK_KEY_s, Key::Subtitles},
        {GDK_KEY_S, Key::Subtitles},
        {GDK_KEY_l, Key::FastForward},
        {GDK_KEY_L, Key::FastForward},
        {GDK_KEY_AudioForward, Key::FastForward},
        {GDK_KEY_j, Key::Rewind},
        {GDK_KEY_J, Key::Rewind},
        {GDK_KEY_AudioRewind, Key::Rewind},
        {GDK_KEY_Left, Key::Left},
        {GDK_KEY_KP_Left, Key::Left},
        {GDK_KEY_Right, Key::Right},
        {GDK_KEY_KP_Right, Key::Right},
        {GDK_KEY_Up, Key::Up},
        {GDK_KEY_KP_Up, Key::Up},
        {GDK_KEY_Down, Key::Down},
        {GDK_KEY_KP_Down, Key::Down},
        {GDK_KEY_Page_Up, Key::ChannelUp},
        {GDK_KEY_KP_Page_Up, Key::ChannelUp},
        {GDK_KEY_AudioPrev, Key::ChannelUp},
        {GDK_KEY_Page_Down, Key::ChannelDown},
        {GDK_KEY_KP_Page_Down, Key::ChannelDown},
        {GDK_KEY_AudioNext, Key::ChannelDown},
        {GDK_KEY_Menu, Key::QuickActions},
        {GDK_KEY_F1, Key::QuickActions},
        {GDK_KEY_Escape, Key::Back},
        {GDK_KEY_Back, Key::Back},
        {GDK_KEY_BackSpace, Key::Back},
        {GDK_KEY_Tab, Key::FocusStep},
        {GDK_KEY_KP_Tab, Key::FocusStep},
        {GDK_KEY_ISO_Left_Tab, Key::FocusStep},
        {GDK_KEY_a, Key::Other},
        {GDK_KEY_5, Key::Other},
        {GDK_KEY_Home, Key::Other},
        {GDK_KEY_F2, Key::Other},
    };
    for (const Case& c : cases) {
        // The phase is Down and the KeyContext is a default one, so the table says nothing about
        // releases or about keys pressed in another context.
        const engine::KeyInput input =
            engine::translateKey(c.keyval, engine::KeyPhase::Down, engine::KeyContext{});
        // EXPECT rather than ASSERT lets the loop go on after a wrong row, so one run reports all
        // the wrong keys, each by its GDK name.
        EXPECT_EQ(playerKeyOf(input), c.expected) << gdk_keyval_name(c.keyval);
    }
}

}  // namespace
}  // namespace valdora::player
