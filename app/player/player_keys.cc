/*
 * Turns one key-down and a snapshot of the player's state into a single command, touching neither
 * a player nor a widget. decidePlayerKey switches on the key and settles what depends on the state
 * in place or in the two helpers for Left and Right and for Back. entryKind turns an entry's type
 * text into the kind those decisions test. Nothing is kept between calls, so the same key and
 * state give the same command.
 */
#include "app/player/player_keys.h"

namespace valdora::player {

namespace {

// Left and Right with the overlays hidden: zap on live entries, else end fast-forward or
// rewind, else seek.
PlayerCommand horizontal(const PlayerKeyState& state, bool forward) {
    if (state.overlaysShown) {
        return PlayerCommand::Ignore;
    }
    // The test is for not being on demand, so EntryKind::Other zaps too; a type spelled "movie" in
    // lower case ends up here.
    if (state.kind != EntryKind::OnDemand) {
        return forward ? PlayerCommand::ZapNext : PlayerCommand::ZapPrevious;
    }
    // Tested before seeking: during 4x fast-forward the first Left only ends it, and a second Left
    // seeks.
    if (state.specialPlayback) {
        return PlayerCommand::StopSpecialPlayback;
    }
    return forward ? PlayerCommand::SeekForward : PlayerCommand::SeekBackward;
}

// With the overlays hidden, repeated presses show them, then open the panel, then close it. The
// panel is tested first, so an open one closes whatever the overlays do.
PlayerCommand back(const PlayerKeyState& state) {
    if (state.panelOpen) {
        return PlayerCommand::ClosePanel;
    }
    return state.overlaysShown ? PlayerCommand::OpenPanel : PlayerCommand::ShowOverlays;
}

}  // namespace

EntryKind entryKind(std::string_view type) {
    if (type == "Live") {
        return EntryKind::Live;
    }
    if (type == "Movie" || type == "Series") {
        return EntryKind::OnDemand;
    }
    return EntryKind::Other;
}

PlayerCommand decidePlayerKey(PlayerKey key, const PlayerKeyState& state) {
    switch (key) {
        case PlayerKey::PlayPause:
            return PlayerCommand::TogglePlayPause;
        case PlayerKey::Play:
            return PlayerCommand::Play;
        case PlayerKey::Pause:
            return PlayerCommand::Pause;
        case PlayerKey::Subtitles:
            return state.kind == EntryKind::OnDemand ? PlayerCommand::SubtitleMenu
                                                     : PlayerCommand::Ignore;
        case PlayerKey::FastForward:
            return PlayerCommand::CycleForward;
        case PlayerKey::Rewind:
            return PlayerCommand::CycleRewind;
        case PlayerKey::Left:
            return horizontal(state, false);
        case PlayerKey::Right:
            return horizontal(state, true);
        case PlayerKey::Up:
            if (!state.overlaysShown) {
                return PlayerCommand::VolumeUp;
            }
            // The way out comes first: the first step into the shown overlays is their back
            // button, never under an open panel.
            return state.controlFocused ? PlayerCommand::Ignore : PlayerCommand::FocusBackButton;
        case PlayerKey::Down:
            return state.overlaysShown ? PlayerCommand::Ignore : PlayerCommand::VolumeDown;
        // Channel Up steps to the previous entry and Channel Down to the next for every kind of
        // entry, so unlike Left and Right they also zap away from a film.
        case PlayerKey::ChannelUp:
            return PlayerCommand::ZapPrevious;
        case PlayerKey::ChannelDown:
            return PlayerCommand::ZapNext;
        case PlayerKey::QuickActions:
            return PlayerCommand::QuickActions;
        case PlayerKey::Back:
            return back(state);
        case PlayerKey::FocusStep:
            // Unlike Up, this does not ask whether the overlays are shown, because the command
            // shows them itself. Once a control has the focus, the key is left to the window's own
            // focus traversal.
            return state.controlFocused ? PlayerCommand::Ignore : PlayerCommand::FocusBackButton;
        case PlayerKey::Other:
            break;
    }
    // The switch has no default label, so a compiler that checks enum switches can report a key
    // added without a case.
    return PlayerCommand::Ignore;
}

}  // namespace valdora::player
