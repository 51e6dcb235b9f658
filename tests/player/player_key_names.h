// Names of the player's key-map enums for GoogleTest, so a failing row of a table prints them.
#pragma once

#include <ostream>

#include "app/player/player_keys.h"

namespace valdora::player {

// Turns the key-map enums into readable text in two steps: an overloaded nameOf() maps a value to
// a string literal, and an overloaded PrintTo() streams that text for GoogleTest. Tests can also
// call nameOf() directly in their failure messages, where a scoped enum has no stream operator of
// its own. The functions are inline because several test sources may include the header.
inline const char* nameOf(PlayerKey key) {
    // There is no default label, so a compiler that checks enum switches can warn when a new
    // enumerator has no name here.
    switch (key) {
        case PlayerKey::PlayPause:
            return "PlayPause";
        case PlayerKey::Play:
            return "Play";
        case PlayerKey::Pause:
            return "Pause";
        case PlayerKey::Subtitles:
            return "Subtitles";
        case PlayerKey::FastForward:
            return "FastForward";
        case PlayerKey::Rewind:
            return "Rewind";
        case PlayerKey::Left:
            return "Left";
        case PlayerKey::Right:
            return "Right";
        case PlayerKey::Up:
            return "Up";
        case PlayerKey::Down:
            return "Down";
        case PlayerKey::ChannelUp:
            return "ChannelUp";
        case PlayerKey::ChannelDown:
            return "ChannelDown";
        case PlayerKey::QuickActions:
            return "QuickActions";
        case PlayerKey::Back:
            return "Back";
        case PlayerKey::FocusStep:
            return "FocusStep";
        case PlayerKey::Other:
            return "Other";
    }
    // Reached only by a value that matches no case, such as a cast integer. Without it the
    // function would run off its end, which is undefined behaviour.
    return "?";
}

inline const char* nameOf(PlayerCommand command) {
    switch (command) {
        case PlayerCommand::Ignore:
            return "Ignore";
        case PlayerCommand::TogglePlayPause:
            return "TogglePlayPause";
        case PlayerCommand::Play:
            return "Play";
        case PlayerCommand::Pause:
            return "Pause";
        case PlayerCommand::SubtitleMenu:
            return "SubtitleMenu";
        case PlayerCommand::CycleForward:
            return "CycleForward";
        case PlayerCommand::CycleRewind:
            return "CycleRewind";
        case PlayerCommand::ZapPrevious:
            return "ZapPrevious";
        case PlayerCommand::ZapNext:
            return "ZapNext";
        case PlayerCommand::StopSpecialPlayback:
            return "StopSpecialPlayback";
        case PlayerCommand::SeekBackward:
            return "SeekBackward";
        case PlayerCommand::SeekForward:
            return "SeekForward";
        case PlayerCommand::VolumeUp:
            return "VolumeUp";
        case PlayerCommand::VolumeDown:
            return "VolumeDown";
        case PlayerCommand::QuickActions:
            return "QuickActions";
        case PlayerCommand::ClosePanel:
            return "ClosePanel";
        case PlayerCommand::OpenPanel:
            return "OpenPanel";
        case PlayerCommand::ShowOverlays:
            return "ShowOverlays";
        case PlayerCommand::FocusBackButton:
            return "FocusBackButton";
    }
    // The same fallback as for keys: a command without a case prints as "?" and the test run goes
    // on.
    return "?";
}

inline const char* nameOf(EntryKind kind) {
    switch (kind) {
        case EntryKind::Live:
            return "Live";
        case EntryKind::OnDemand:
            return "OnDemand";
        case EntryKind::Other:
            return "Other";
    }
    return "?";
}

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stay in the
// namespace of the enums. Elsewhere they would be silently passed over, and a failed comparison
// would show a raw value instead of a name.
inline void PrintTo(PlayerKey key, std::ostream* out) {
    *out << nameOf(key);
}
// Used when a comparison of commands fails, including one of whole vectors, whose elements are
// printed one by one.
inline void PrintTo(PlayerCommand command, std::ostream* out) {
    *out << nameOf(command);
}
inline void PrintTo(EntryKind kind, std::ostream* out) {
    *out << nameOf(kind);
}

}  // namespace valdora::player
