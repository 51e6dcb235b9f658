// Fast-forward, rewind and play/pause of the full-screen player under a fake player and clock,
// and the speed chosen in the menu, which normal play returns to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/media/playback_options.h"
#include "app/player/special_playback.h"
#include "tests/support/fake_clock.h"

namespace valdora::player {
namespace {

using testing::FakeClock;

// A player that obeys at once. Play, pause and speed requests go into calls in order, while seeks
// have their own list, so a test can check either without the other.
class FakeTarget : public RateTarget {
public:
    bool available() const override { return present; }
    bool playing() const override { return isPlaying; }
    void setPlaying(bool value) override {
        isPlaying = value;
        calls.push_back(value ? "play" : "pause");
    }
    void setSpeed(double value) override {
        speed = value;
        // The speed is logged as whole hundredths, so 2 becomes "speed 200" and the text has no
        // decimals to compare.
        calls.push_back("speed " + std::to_string(static_cast<int>(value * 100)));
    }
    double position() const override { return positionValue; }
    void seekTo(double seconds) override {
        // The list holds the position after clamping, so a seek before the start is recorded as 0.
        // The second argument of 0 sets no upper limit here: a seek to 9 is kept as 9.
        positionValue = media::clampSeekTarget(seconds, 0);
        seeks.push_back(positionValue);
    }

    bool present = true;
    bool isPlaying = true;
    double speed = 1;
    double positionValue = 100;
    std::vector<std::string> calls;
    std::vector<double> seeks;
};

struct Rates : ::testing::Test {
    FakeClock clock;
    FakeTarget target;
    // Declared last because it refers to target and, through the sleep function, to clock: members
    // are built in order and destroyed in reverse, so both outlive it. The injected sleep ties the
    // rewind ticks to the fake clock.
    SpecialPlayback playback{target, [this](unsigned ms) { return clock.sleep(ms); }};

    // Puts direction, rate and badge into one text, for example "rewind 4x badge", so one
    // comparison covers all three. Normal play is "1x".
    std::string state() const {
        std::string text = playback.isRewinding() ? "rewind " : "";
        text += std::to_string(static_cast<int>(playback.specialRate())) + "x";
        return playback.showRateBadge() ? text + " badge" : text;
    }
};

TEST_F(Rates, ForwardCyclesThroughFourRatesBackToNormalPlay) {
    target.isPlaying = false;
    std::vector<std::string> states;
    for (int press = 0; press < 5; ++press) {
        playback._cycleForwardSpeed();
        states.push_back(state());
    }
    EXPECT_EQ(states,
              (std::vector<std::string>{"2x badge", "4x badge", "8x badge", "16x badge", "1x"}));
    // Starting from pause, the first press asks for play before it sets the speed. Later presses
    // change just the speed, and the fifth returns to 100, the speed chosen by default.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"play", "speed 200", "speed 400", "speed 800",
                                                      "speed 1600", "speed 100"}));
    EXPECT_TRUE(target.isPlaying);
}

TEST_F(Rates, OppositeKeysAndPlayPauseEndTheRunningRate) {
    playback._cycleForwardSpeed();
    // The opposite key ends the running rate but doesn't start its own direction; a second press
    // is needed for that, as in the next step.
    playback._cycleRewindSpeed();
    EXPECT_EQ(state(), "1x") << "J during fast-forward returns to normal play";
    playback._cycleRewindSpeed();
    playback._cycleForwardSpeed();
    EXPECT_EQ(state(), "1x") << "L during rewind returns to normal play";
    EXPECT_TRUE(target.isPlaying);
    playback._cycleForwardSpeed();
    // While a rate is running, this key only ends it. The following two presses find normal play
    // and so pause and resume as usual.
    playback._togglePlayPause();
    EXPECT_EQ(state(), "1x");
    EXPECT_TRUE(target.isPlaying) << "ending a rate leaves the player playing";
    playback._togglePlayPause();
    EXPECT_FALSE(target.isPlaying);
    playback._togglePlayPause();
    EXPECT_TRUE(target.isPlaying);
}

// A tick comes every 500 ms and moves back by half the rate in seconds: 1 s at 2x, 2 s at 4x. The
// player is paused meanwhile, and the picture moves through the seeks.
TEST_F(Rates, RewindStaysPausedSeeksBackEveryTickAndPlaysAtTheStart) {
    target.positionValue = 10;
    playback._cycleRewindSpeed();
    EXPECT_EQ(state(), "rewind 2x badge");
    EXPECT_FALSE(target.isPlaying);
    // The first seek comes after a full tick, not at the key press.
    clock.advance(499);
    EXPECT_TRUE(target.seeks.empty());
    clock.advance(1);
    EXPECT_EQ(target.seeks, (std::vector<double>{9}));
    playback._cycleRewindSpeed();  // 4x: 2 s a tick
    EXPECT_EQ(state(), "rewind 4x badge");
    // Three ticks at 4x: 9 to 7, 5 and 3.
    clock.advance(1500);
    EXPECT_EQ(target.seeks, (std::vector<double>{9, 7, 5, 3}));
    EXPECT_FALSE(target.isPlaying);
    // Two more ticks: 3 to 1, then 1 - 2 is below zero and lands on 0. Reaching the start ends the
    // rewind and resumes play.
    clock.advance(1000);
    EXPECT_EQ(target.seeks, (std::vector<double>{9, 7, 5, 3, 1, 0}));
    EXPECT_EQ(state(), "1x");
    EXPECT_TRUE(target.isPlaying);
    // Enough time for four further ticks, so one left running would add to the six seeks.
    clock.advance(2000);
    EXPECT_EQ(target.seeks.size(), 6u) << "the ticks end with the rewind";
}

TEST_F(Rates, RewindRatesEndAfterSixteen) {
    // Far enough from the start that the rewind can't end by reaching it.
    target.positionValue = 10000;
    std::vector<std::string> states;
    for (int press = 0; press < 5; ++press) {
        playback._cycleRewindSpeed();
        states.push_back(state());
    }
    EXPECT_EQ(states, (std::vector<std::string>{"rewind 2x badge", "rewind 4x badge",
                                                "rewind 8x badge", "rewind 16x badge", "1x"}));
    // The clock stood still during the presses, so four rewind rates were started without one tick
    // passing. Any loop that had survived would seek during these 5 seconds.
    clock.advance(5000);
    EXPECT_TRUE(target.seeks.empty()) << "every restart of the ticks replaced the last one";
}

TEST_F(Rates, NormalPlayReturnsToTheSpeedChosenInTheMenu) {
    playback.setPlaybackSpeed(1.5);
    EXPECT_EQ(target.speed, 1.5);
    playback._cycleForwardSpeed();
    EXPECT_EQ(target.speed, 2);
    // The choice is remembered but not sent to the player, which stays at 2 until fast-forward
    // ends.
    playback.setPlaybackSpeed(0.75);
    EXPECT_EQ(target.speed, 2) << "a choice made during fast-forward waits for its end";
    // Fast-forward is already at 2x, so four presses go through 4x, 8x and 16x and back to normal
    // play, now at 0.75.
    for (int press = 0; press < 4; ++press) {
        playback._cycleForwardSpeed();
    }
    EXPECT_EQ(state(), "1x");
    EXPECT_EQ(target.speed, 0.75);
    EXPECT_EQ(playback.playbackSpeed(), 0.75);
    playback.setPlaybackSpeed(0);
    EXPECT_EQ(playback.playbackSpeed(), 0.75) << "a speed of 0 is refused";
}

TEST_F(Rates, AnOpeningResetsEverythingAndNoPlayerMeansNoChange) {
    playback.setPlaybackSpeed(2);
    playback._cycleRewindSpeed();
    // Unlike the end of a rate, a reset also forgets the speed chosen in the menu: 2 goes back to
    // 1.0.
    playback.reset();
    EXPECT_EQ(state(), "1x");
    EXPECT_EQ(playback.playbackSpeed(), 1.0);
    // The position is still 100, so a leftover tick would have room to seek and be noticed.
    clock.advance(2000);
    EXPECT_TRUE(target.seeks.empty()) << "the reset stopped the rewind ticks";

    target.present = false;
    // Drops what the rewind and the reset logged, so the list shows just the calls made without a
    // player.
    target.calls.clear();
    playback._cycleForwardSpeed();
    playback._cycleRewindSpeed();
    playback._togglePlayPause();
    EXPECT_EQ(state(), "1x");
    EXPECT_TRUE(target.calls.empty());
}

// The tick at 500 ms finds no player and ends the loop. When the player is back, 2000 ms more
// bring no seek: the rewind doesn't resume by itself.
TEST_F(Rates, ARewindTickWithoutAPlayerEndsTheTicks) {
    playback._cycleRewindSpeed();
    target.present = false;
    clock.advance(500);
    target.present = true;
    clock.advance(2000);
    EXPECT_TRUE(target.seeks.empty());
}

}  // namespace
}  // namespace valdora::player
