/*
 * Translates one key input into the player's logical key in two stages. An action the kit has
 * recognised goes through the first table, and the raw keyval goes through the second only when
 * the action is None. Both tables fall back to Other, so a key with no meaning here still yields a
 * value to switch on.
 */
#include "app/player/ui/player_key_map.h"

#include <gdk/gdk.h>

namespace valdora::player {

namespace {

using engine::KeyAction;

// MediaPlay shares PlayPause with Select, while MediaPause keeps a key of its own, so a caller can
// tell the two apart.
PlayerKey playerKeyOfAction(KeyAction action) {
    switch (action) {
        case KeyAction::Select:
        case KeyAction::MediaPlay:
            return PlayerKey::PlayPause;
        case KeyAction::MediaPause:
            return PlayerKey::Pause;
        case KeyAction::MediaForward:
            return PlayerKey::FastForward;
        case KeyAction::MediaRewind:
            return PlayerKey::Rewind;
        case KeyAction::Left:
            return PlayerKey::Left;
        case KeyAction::Right:
            return PlayerKey::Right;
        case KeyAction::Up:
            return PlayerKey::Up;
        case KeyAction::Down:
            return PlayerKey::Down;
        case KeyAction::PageUp:
        case KeyAction::MediaPrevious:
            return PlayerKey::ChannelUp;
        case KeyAction::PageDown:
        case KeyAction::MediaNext:
            return PlayerKey::ChannelDown;
        case KeyAction::Menu:
            return PlayerKey::QuickActions;
        case KeyAction::Back:
            return PlayerKey::Back;
        default:
            return PlayerKey::Other;
    }
}

// The keys that are the player's own and no action of the kit.
PlayerKey playerKeyOfKeyval(unsigned keyval) {
    // Shift changes the keyval itself, so both cases of a letter are listed; Shift+Tab usually
    // arrives as ISO_Left_Tab and gives the same FocusStep, without a direction.
    switch (keyval) {
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
            return PlayerKey::PlayPause;
        case GDK_KEY_s:
        case GDK_KEY_S:
            return PlayerKey::Subtitles;
        case GDK_KEY_l:
        case GDK_KEY_L:
            return PlayerKey::FastForward;
        case GDK_KEY_j:
        case GDK_KEY_J:
            return PlayerKey::Rewind;
        case GDK_KEY_F1:
            return PlayerKey::QuickActions;
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
        case GDK_KEY_ISO_Left_Tab:
            return PlayerKey::FocusStep;
        default:
            return PlayerKey::Other;
    }
}

}  // namespace

PlayerKey playerKeyOf(const engine::KeyInput& input) {
    // A recognised action that the table lacks ends as Other; its keyval is not tried afterwards.
    if (input.action != KeyAction::None) {
        return playerKeyOfAction(input.action);
    }
    return playerKeyOfKeyval(input.keyval);
}

}  // namespace valdora::player
