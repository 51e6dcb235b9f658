// Work that keeps coming above idle priority (video frames on a slow machine) leaves the idle
// sources their turn, and never waits longer than its longest delay.
#include "engine/idle_turn.h"

#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <chrono>

#include "tests/ui/gtk_test_env.h"

namespace valdora::engine {
namespace {

using valdora::testing::pumpFor;
using valdora::testing::pumpUntil;

void busyFor(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// Stands for a video view on a machine too slow for its frame rate: each frame is drawn at the
// redraw priority, takes `frameMs`, and asks for the next one at once, through `turn` when
// there is one.
class BusyFrames {
public:
    BusyFrames(IdleTurn* turn, int frameMs) : m_turn(turn), m_frameMs(frameMs) { schedule(); }
    ~BusyFrames() {
        if (m_source) {
            g_source_remove(m_source);
        }
    }

    int frames = 0;

private:
    void schedule() {
        m_source = g_timeout_add_full(
            GDK_PRIORITY_REDRAW, 0,
            [](gpointer self) -> gboolean {
                static_cast<BusyFrames*>(self)->frame();
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
    }

    void frame() {
        m_source = 0;
        busyFor(m_frameMs);
        ++frames;
        if (m_turn) {
            m_turn->run([this] { schedule(); });
        } else {
            schedule();
        }
    }

    IdleTurn* m_turn;
    int m_frameMs;
    guint m_source = 0;
};

guint addIdle(bool& ran) {
    return g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &ran, nullptr);
}

TEST(IdleTurnTest, WorkRunsAtOnceWhileTheLoopIsFree) {
    IdleTurn turn(50, 150);
    int runs = 0;
    for (int i = 0; i < 3; ++i) {
        turn.run([&] { ++runs; });
    }
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(turn.waiting(), 0u);
}

TEST(IdleTurnTest, IdleSourcesRunWhileFramesKeepComing) {
    IdleTurn turn(50, 150);
    BusyFrames video(&turn, 5);
    pumpFor(100);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        bool ran = false;
        const guint idle = addIdle(ran);
        const int before = video.frames;
        EXPECT_TRUE(pumpUntil([&] { return ran; }, 2000)) << "the idle source starved";
        if (!ran) {
            g_source_remove(idle);
        }
        pumpFor(100);
        EXPECT_GT(video.frames, before) << "the frames went on";
    }
}

TEST(IdleTurnTest, FramesWaitNoLongerThanTheLongestDelayWhenTheLoopNeverRests) {
    IdleTurn turn(50, 150);
    // Something else keeps the loop busy above idle priority, outside the turn.
    BusyFrames other(nullptr, 5);
    BusyFrames video(&turn, 5);
    pumpFor(300);
    const int before = video.frames;
    pumpFor(1000);
    EXPECT_GE(video.frames - before, 3) << "the picture must not stop";
}

}  // namespace
}  // namespace valdora::engine
