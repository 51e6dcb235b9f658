#include "app/player/ui/player_key_map.h"

#include <gdk/gdk.h>

namespace valdora::player {

PlayerKey playerKeyOf(unsigned keyval) {
    switch (keyval) {
        case GDK_KEY_Select:
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
        case GDK_KEY_AudioPlay:
            return PlayerKey::PlayPause;
        case GDK_KEY_AudioPause:
            return PlayerKey::Pause;
        case GDK_KEY_s:
        case GDK_KEY_S:
            return PlayerKey::Subtitles;
        case GDK_KEY_l:
        case GDK_KEY_L:
        case GDK_KEY_AudioForward:
            return PlayerKey::FastForward;
        case GDK_KEY_j:
        case GDK_KEY_J:
        case GDK_KEY_AudioRewind:
            return PlayerKey::Rewind;
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
            return PlayerKey::Left;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
            return PlayerKey::Right;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            return PlayerKey::Up;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            return PlayerKey::Down;
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up:
        case GDK_KEY_AudioPrev:
            return PlayerKey::ChannelUp;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down:
        case GDK_KEY_AudioNext:
            return PlayerKey::ChannelDown;
        case GDK_KEY_Menu:
        case GDK_KEY_F1:
            return PlayerKey::QuickActions;
        // The kit's back keys: Escape, the remote's Back and Backspace.
        case GDK_KEY_Escape:
        case GDK_KEY_Back:
        case GDK_KEY_BackSpace:
            return PlayerKey::Back;
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
        case GDK_KEY_ISO_Left_Tab:
            return PlayerKey::FocusStep;
        default:
            return PlayerKey::Other;
    }
}

bool activatesFocusedControl(unsigned keyval) {
    return keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter ||
           keyval == GDK_KEY_ISO_Enter || keyval == GDK_KEY_Select;
}

}  // namespace valdora::player
