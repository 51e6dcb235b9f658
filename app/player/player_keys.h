// The key map of the full-screen player: which command a key-down stands for, given the type of
// the entry being played, the overlays and the category panel. Modifiers play no part in it.
#pragma once

#include <string_view>

namespace valdora::player {

// The player's logical keys; the screen maps the keyboard's and the remote's keys onto them.
enum class PlayerKey {
    PlayPause,    // Select, Enter, Space, Media Play/Pause
    Play,         // Media Play
    Pause,        // Media Pause
    Subtitles,    // S
    FastForward,  // L, Media Fast Forward
    Rewind,       // J, Media Rewind
    Left,
    Right,
    Up,
    Down,
    ChannelUp,     // Channel Up, Media Previous Track
    ChannelDown,   // Channel Down, Media Next Track
    QuickActions,  // Context Menu, F1, Info
    Back,          // Escape, Go Back
    FocusStep,     // Tab, Shift+Tab: keyboard focus traversal
    Other,
};

// Movie or Series entries seek and fast-forward; live ones zap; any other type zaps too.
enum class EntryKind { Live, OnDemand, Other };

// From the entry's "type": exactly "Live", exactly "Movie" or "Series", or anything else.
[[nodiscard]] EntryKind entryKind(std::string_view type);

struct PlayerKeyState {
    EntryKind kind = EntryKind::Other;
    bool overlaysShown = false;
    bool panelOpen = false;
    // Fast-forward or rewind is running.
    bool specialPlayback = false;
    // One of the screen's controls holds the keyboard focus (else the screen takes the keys).
    bool controlFocused = false;
};

enum class PlayerCommand {
    Ignore,  // not handled: the key goes on to the window (arrows move the focus)
    TogglePlayPause,
    Play,
    Pause,
    SubtitleMenu,
    CycleForward,
    CycleRewind,
    ZapPrevious,
    ZapNext,
    StopSpecialPlayback,
    SeekBackward,
    SeekForward,
    VolumeUp,
    VolumeDown,
    QuickActions,
    ClosePanel,
    OpenPanel,
    ShowOverlays,
    // Shows the overlays and puts the keyboard focus on their back button.
    FocusBackButton,
};

[[nodiscard]] PlayerCommand decidePlayerKey(PlayerKey key, const PlayerKeyState& state);

}  // namespace valdora::player
