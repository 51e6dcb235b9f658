// The controls bar's rules: its buttons per entry type, the position text, the volume icon and
// the mute memory, and the seek bar's targets.
#include "app/player/controls_bar_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace valdora::player {
namespace {

// Checks the rules behind the controls bar as plain functions and two small stateful objects,
// without any user interface. The text, button, icon and seek tests compare one result per input.
// MuteMemory and PictureDragVolume carry state from call to call, so the order of calls in their
// tests matters: a press depends on the presses and volume changes before it, and a drag update
// counts only between start() and stop().
TEST(ControlsBarRules, PositionTextFollowsTheDuration) {
    struct Case {
        double position, duration;
        const char* text;
    } cases[] = {
        {0, 0, "00:00 / 00:00"},
        {725, 3570, "12:05 / 59:30"},
        {3599, 3599, "59:59 / 59:59"},
        {3600, 3600, "60:00 / 60:00"},
        {725, 7200, "00:12:05 / 02:00:00"},
        {3600, 3601, "01:00:00 / 01:00:01"},
        {86400, 86400, "24:00:00 / 24:00:00"},
        {90061, 86401, "001:01:01:01 / 001:00:00:01"},
        {5.9, 100 * 86400.0, "000:00:00:05 / 100:00:00:00"},
        {-65, 600, "01:05 / 10:00"},
    };
    for (const auto& c : cases) {
        // The duration alone picks the form for both halves: minutes up to 3600 s, hours up to
        // 86400 s, days beyond. So 725 s reads 12:05 of 3570 s but 00:12:05 of 7200 s. Fractions
        // are cut off and a minus sign is dropped.
        EXPECT_EQ(positionText(c.position, c.duration), c.text) << c.position << " " << c.duration;
    }
}

TEST(ControlsBarRules, ButtonsPerEntryType) {
    struct Case {
        const char* type;
        ControlsBarButtons buttons;
    } cases[] = {
        {"Live", {false, false, false}}, {"Movie", {true, true, true}},
        {"Series", {true, true, true}},  {"", {false, false, true}},
        {"movie", {false, false, true}},
    };
    for (const auto& c : cases) {
        // The type must match exactly: "movie" gets the same buttons as an empty type.
        EXPECT_EQ(controlsBarButtons(c.type), c.buttons) << c.type;
    }
}

TEST(ControlsBarRules, VolumeIconAndMuteMemory) {
    EXPECT_EQ(volumeIcon(0), VolumeIcon::Off);
    EXPECT_EQ(volumeIcon(49.9), VolumeIcon::Low);
    EXPECT_EQ(volumeIcon(50), VolumeIcon::High);

    MuteMemory mute;
    EXPECT_EQ(mute.press(0), 100) << "a silence the button did not make";
    EXPECT_EQ(mute.press(70), 0);
    EXPECT_TRUE(mute.muted());
    EXPECT_EQ(mute.press(0), 70);
    EXPECT_FALSE(mute.muted());
    // Raised by the slider while muted: the next press mutes again.
    EXPECT_EQ(mute.press(40), 0);
    mute.volumeChanged(25);
    EXPECT_EQ(mute.press(25), 0);
    EXPECT_EQ(mute.press(0), 25);
}

TEST(ControlsBarRules, SeekBarTargets) {
    EXPECT_EQ(seekBarTarget(0.5, 90), 45);
    EXPECT_EQ(seekBarTarget(1.5, 90), 90);
    EXPECT_EQ(seekBarTarget(-0.1, 90), 0);
    // With no duration the target is 0, whatever the fraction.
    EXPECT_EQ(seekBarTarget(0.5, 0), 0);
}

TEST(ControlsBarRules, VerticalDragsOverThePictureStepTheVolume) {
    struct Move {
        double x, y;
        double volumeAfter;
    };
    struct Case {
        const char* what;
        double startVolume;
        std::vector<Move> moves;
    } cases[] = {
        {"up by less than 8 px changes nothing", 50, {{100, 195, 50}, {101, 193, 50}}},
        {"sideways changes nothing", 50, {{140, 190, 50}, {200, 185, 50}}},
        {"each update up and down steps by 5",
         50,
         {{100, 190, 55}, {100, 188, 60}, {100, 188, 60}, {100, 192, 55}, {130, 193, 50}}},
        {"clamped at the top", 98, {{100, 180, 100}, {100, 170, 100}}},
        {"clamped at the bottom", 3, {{100, 220, 0}, {100, 230, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureDragVolume drag;
        double volume = c.startVolume;
        EXPECT_EQ(drag.update(100, 150), std::nullopt) << "no drag started";
        // The drag starts at y 200. A first move to 190 passes the 8 px threshold and gives 55;
        // after that even 2 px more, to 188, adds 5, while an unchanged y adds nothing. Once the
        // drag is vertical, a sideways shift to x 130 no longer stops it.
        drag.start(100, 200, c.startVolume);
        for (const Move& move : c.moves) {
            // No value means no change, so the previous volume carries over to the next move.
            volume = drag.update(move.x, move.y).value_or(volume);
            EXPECT_EQ(volume, move.volumeAfter) << move.x << ", " << move.y;
        }
        drag.stop();
        EXPECT_EQ(drag.update(100, 100), std::nullopt) << "after the release";
    }
}

}  // namespace
}  // namespace valdora::player
