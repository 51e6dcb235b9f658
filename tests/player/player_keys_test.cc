// The full-screen player's keys: the key map by entry type, overlays, panel and fast-forward
// state, and the seek runs of the arrow keys with their targets.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/player/arrow_seek.h"
#include "app/player/player_keys.h"
#include "tests/player/player_key_names.h"

namespace valdora::player {
namespace {

using Kind = EntryKind;
using Key = PlayerKey;
using Command = PlayerCommand;

TEST(PlayerKeys, EntryKindIsTheExactType) {
    EXPECT_EQ(entryKind("Live"), Kind::Live);
    EXPECT_EQ(entryKind("Movie"), Kind::OnDemand);
    EXPECT_EQ(entryKind("Series"), Kind::OnDemand);
    EXPECT_EQ(entryKind("movie"), Kind::Other);
    EXPECT_EQ(entryKind(""), Kind::Other);
}

struct KeyCase {
    Key key;
    Kind kind;
    bool overlays;
    bool panel;
    bool special;
    Command expected;
};

TEST(PlayerKeys, KeyMapByEntryTypeOverlaysPanelAndRate) {
    const KeyCase cases[] = {
        // Play keys act whatever the state.
        {Key::PlayPause, Kind::Live, false, false, false, Command::TogglePlayPause},
        {Key::PlayPause, Kind::OnDemand, true, true, true, Command::TogglePlayPause},
        {Key::Play, Kind::Other, true, false, false, Command::Play},
        {Key::Pause, Kind::Live, false, false, false, Command::Pause},
        // S only on movies and episodes; elsewhere it is not handled.
        {Key::Subtitles, Kind::OnDemand, false, false, false, Command::SubtitleMenu},
        {Key::Subtitles, Kind::Live, false, false, false, Command::Ignore},
        {Key::Subtitles, Kind::Other, true, false, false, Command::Ignore},
        // L and J are handled on every type (the rate itself checks the type).
        {Key::FastForward, Kind::Live, false, false, false, Command::CycleForward},
        {Key::Rewind, Kind::Live, true, false, false, Command::CycleRewind},
        // Arrows with the overlays shown move the focus (a control holds it here).
        {Key::Left, Kind::OnDemand, true, false, false, Command::Ignore},
        {Key::Right, Kind::Live, true, false, false, Command::Ignore},
        {Key::Up, Kind::Live, true, false, false, Command::Ignore},
        {Key::Down, Kind::OnDemand, true, false, false, Command::Ignore},
        // Hidden overlays: live and untyped entries zap, movies seek or end the rate.
        {Key::Left, Kind::Live, false, false, false, Command::ZapPrevious},
        {Key::Right, Kind::Live, false, false, false, Command::ZapNext},
        {Key::Right, Kind::Other, false, false, false, Command::ZapNext},
        {Key::Left, Kind::OnDemand, false, false, false, Command::SeekBackward},
        {Key::Right, Kind::OnDemand, false, false, false, Command::SeekForward},
        {Key::Left, Kind::OnDemand, false, false, true, Command::StopSpecialPlayback},
        {Key::Right, Kind::OnDemand, false, false, true, Command::StopSpecialPlayback},
        {Key::Right, Kind::Live, false, false, true, Command::ZapNext},
        {Key::Up, Kind::OnDemand, false, false, false, Command::VolumeUp},
        {Key::Down, Kind::Live, false, false, false, Command::VolumeDown},
        // Channel keys zap always; the quick-actions keys always open the dialog.
        {Key::ChannelUp, Kind::OnDemand, true, true, false, Command::ZapPrevious},
        {Key::ChannelDown, Kind::Live, false, false, false, Command::ZapNext},
        {Key::QuickActions, Kind::Live, false, false, false, Command::QuickActions},
        // The back keys never close the player: panel, then overlays.
        {Key::Back, Kind::Live, true, true, false, Command::ClosePanel},
        {Key::Back, Kind::OnDemand, false, true, false, Command::ClosePanel},
        {Key::Back, Kind::Live, true, false, false, Command::OpenPanel},
        {Key::Back, Kind::OnDemand, false, false, true, Command::ShowOverlays},
        {Key::Other, Kind::Live, false, false, false, Command::Ignore},
    };
    for (const auto& c : cases) {
        PlayerKeyState state{c.kind, c.overlays, c.panel, c.special, true};
        EXPECT_EQ(decidePlayerKey(c.key, state), c.expected)
            << "key " << nameOf(c.key) << " kind " << nameOf(c.kind) << " overlays " << c.overlays
            << " panel " << c.panel << " special " << c.special;
    }
}

// While the screen itself takes the keys, the first Tab, or Up over the shown overlays, goes to
// their back button; once a control holds the focus both move it as usual.
TEST(PlayerKeys, TheFirstFocusStepGoesToTheBackButton) {
    struct Case {
        Key key;
        bool overlays;
        bool panel;
        bool focused;
        Command expected;
    } cases[] = {
        {Key::FocusStep, true, false, false, Command::FocusBackButton},
        {Key::FocusStep, false, false, false, Command::FocusBackButton},
        {Key::FocusStep, true, true, false, Command::FocusBackButton},
        {Key::FocusStep, true, false, true, Command::Ignore},
        {Key::Up, true, false, false, Command::FocusBackButton},
        {Key::Up, true, true, false, Command::FocusBackButton},
        {Key::Up, true, true, true, Command::Ignore},
        {Key::Up, false, false, false, Command::VolumeUp},
        {Key::Down, true, false, false, Command::Ignore},
    };
    for (const auto& c : cases) {
        PlayerKeyState state{Kind::OnDemand, c.overlays, c.panel, false, c.focused};
        EXPECT_EQ(decidePlayerKey(c.key, state), c.expected)
            << "key " << nameOf(c.key) << " overlays " << c.overlays << " panel " << c.panel
            << " focused " << c.focused;
    }
}

TEST(PlayerKeys, EscapeCyclesOverlaysPanelAndBack) {
    PlayerKeyState state{Kind::Live, false, false, false};
    std::vector<Command> seen;
    for (int press = 0; press < 3; ++press) {
        Command command = decidePlayerKey(Key::Back, state);
        seen.push_back(command);
        state.overlaysShown = state.overlaysShown || command == Command::ShowOverlays;
        state.panelOpen = command == Command::OpenPanel;
    }
    EXPECT_EQ(seen, (std::vector<Command>{Command::ShowOverlays, Command::OpenPanel,
                                          Command::ClosePanel}));
    EXPECT_TRUE(state.overlaysShown);
}

struct Press {
    bool forward;
    int atMs;
    int step;
};

TEST(ArrowSeek, QuickPressesOfOneArrowGrowTheStep) {
    const std::vector<Press> presses = {
        {true, 0, 30},     {true, 400, 60},
        {true, 800, 90},   {true, 1400, 30},  // 600 ms after the last: a new run
        {false, 1500, 30},                    // the other arrow: a new run
        {true, 1600, 30},                     // and back again
        {true, 2099, 60},                     // 499 ms: continues
        {true, 2599, 30},                     // exactly 500 ms: a new run
    };
    ArrowSeekRun run;
    const auto start = ArrowSeekRun::Clock::time_point{};
    std::vector<int> steps;
    std::vector<int> expected;
    for (const auto& press : presses) {
        steps.push_back(run.press(press.forward, start + std::chrono::milliseconds(press.atMs)));
        expected.push_back(press.step);
    }
    EXPECT_EQ(steps, expected);
}

TEST(ArrowSeek, TheStepStopsGrowingAtFiveMinutes) {
    ArrowSeekRun run;
    auto now = ArrowSeekRun::Clock::time_point{};
    std::vector<int> steps;
    for (int press = 0; press < 12; ++press) {
        steps.push_back(run.press(false, now));
        now += std::chrono::milliseconds(100);
    }
    EXPECT_EQ(steps, (std::vector<int>{30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 300, 300}));
}

TEST(ArrowSeek, TargetsStayWithinZeroAndAKnownDuration) {
    struct Case {
        bool forward;
        int step;
        double position;
        double duration;
        double target;
    };
    const Case cases[] = {
        {true, 30, 100, 3600, 130},
        {false, 30, 100, 3600, 70},
        {false, 60, 20, 3600, 0},
        {true, 90, 3550, 3600, 3600},
        // Before libmpv knows a duration (a live stream) a forward seek never jumps to 0.
        {true, 30, 1000, 0, 1030},
        {false, 30, 1000, 0, 970},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(arrowSeekTarget(c.forward, c.step, c.position, c.duration), c.target)
            << c.forward << " " << c.step << " from " << c.position << " of " << c.duration;
    }
}

}  // namespace
}  // namespace valdora::player
