// The sleep countdown under a fake clock: one tick a minute, a new timer replaces the running
// one, and at zero the player closes, unless a menu or dialog is open over it.
#include "app/player/sleep_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace valdora::player {
namespace {

// Stands in for the host of the timer: it holds the tick callback, lets a test run it by hand, and
// records what the timer asks for.
class FakeClock : public SleepTimer::Host {
public:
    // Storing the new callback drops the previous one, so at most one tick is active at a time.
    void startTicks(unsigned periodMs, std::function<void()> tick) override {
        period = periodMs;
        m_tick = std::move(tick);
        calls.push_back("start");
    }
    void stopTicks() override { m_tick = nullptr; }
    bool screenShown() const override { return shown; }
    bool screenOnTop() const override { return layersOpen == 0; }
    // Notes whether a layer was open at the moment of closing, so a close at the wrong time shows
    // up in calls.
    void closeScreen() override {
        calls.push_back(layersOpen == 0 ? "close" : "close under a menu");
        shown = false;
    }
    void changed() override { ++changes; }

    // Lets `minutes` minutes pass.
    void pass(int minutes) {
        // m_tick is checked before every minute because a tick may stop the timer; the remaining
        // minutes then pass without effect.
        for (int i = 0; i < minutes && m_tick; ++i) {
            // The tick runs from a copy: it may call stopTicks(), which clears m_tick, and a
            // function object must not be destroyed while it is running.
            auto tick = m_tick;
            tick();
        }
    }
    bool ticking() const { return static_cast<bool>(m_tick); }

    unsigned period = 0;
    bool shown = true;
    int layersOpen = 0;
    int changes = 0;
    std::vector<std::string> calls;

private:
    std::function<void()> m_tick;
};

// From 15, one tick leaves 14, thirteen more leave 1, and the fifteenth reaches 0, stops the ticks
// and closes the screen once.
TEST(SleepTimer, CountsDownAMinuteATickAndClosesThePlayerAtZero) {
    FakeClock clock;
    SleepTimer timer(clock);
    timer.start(15);
    EXPECT_EQ(clock.period, 60000u);
    EXPECT_EQ(timer.minutesLeft(), 15);
    clock.pass(1);
    EXPECT_EQ(timer.minutesLeft(), 14);
    clock.pass(13);
    EXPECT_EQ(timer.minutesLeft(), 1);
    EXPECT_TRUE(clock.shown);
    clock.pass(1);
    EXPECT_EQ(timer.minutesLeft(), 0);
    EXPECT_FALSE(timer.running());
    EXPECT_FALSE(clock.ticking());
    EXPECT_EQ(clock.calls, (std::vector<std::string>{"start", "close"}));
}

TEST(SleepTimer, ANewTimerReplacesTheRunningOneAndCancelStopsIt) {
    FakeClock clock;
    SleepTimer timer(clock);
    timer.start(15);
    clock.pass(5);
    timer.start(30);
    EXPECT_EQ(timer.minutesLeft(), 30);
    // 29 ticks after the restart leave 1 of 30. Had the first countdown gone on with its 10
    // remaining minutes, it would have closed the player by now.
    clock.pass(29);
    EXPECT_EQ(timer.minutesLeft(), 1);
    timer.cancel();
    EXPECT_EQ(timer.minutesLeft(), 0);
    EXPECT_FALSE(clock.ticking());
    EXPECT_TRUE(clock.shown);
}

TEST(SleepTimer, AtZeroUnderAnOpenMenuTheCountdownEndsAndThePlayerStays) {
    FakeClock clock;
    SleepTimer timer(clock);
    timer.start(15);
    clock.pass(14);
    // The layers open after 14 ticks, so just the last tick meets them.
    clock.layersOpen = 2;
    const int changesBefore = clock.changes;
    clock.pass(1);
    EXPECT_EQ(timer.minutesLeft(), 0);
    EXPECT_FALSE(clock.ticking());
    // No close of either kind was asked for: neither "close" nor "close under a menu" is in the
    // list.
    EXPECT_EQ(clock.calls, (std::vector<std::string>{"start"}));
    EXPECT_TRUE(clock.shown);
    EXPECT_EQ(clock.changes, changesBefore + 1) << "the badge goes";
}

TEST(SleepTimer, ATickAfterTheScreenWentDoesNothing) {
    FakeClock clock;
    SleepTimer timer(clock);
    timer.start(1);
    clock.shown = false;
    clock.pass(1);
    // The tick leaves the count at 1 when the screen is gone; it neither counts down nor closes.
    EXPECT_EQ(timer.minutesLeft(), 1);
    EXPECT_EQ(clock.calls, (std::vector<std::string>{"start"}));
}

}  // namespace
}  // namespace valdora::player
