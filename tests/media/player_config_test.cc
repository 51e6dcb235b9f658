// Player configuration helpers: decoder mode, hwdec value, buffer size, the decoder in use and
// safe release.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/media/player_config.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/test_env.h"

namespace valdora::media {
namespace {

// Puts a new database in a new temporary directory behind platform::settings(), so a value stored
// for one table row can't leak into the next. The rows with no stored value depend on this.
void useFreshStore() {
    platform::useSettingsStore(
        platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
}

// Runs the task to its end, then takes the value from result(). The check is EXPECT_TRUE because
// gtest's ASSERT macros return without a value and won't compile in a function that returns T.
template <typename T>
T await(platform::Task<T> task) {
    EXPECT_TRUE(platform::runUntilDone(task));
    return task.result();
}

// Overload for tasks without a value. result() is still called so that a failure held by the task
// can surface here, which is what the EXPECT_NO_THROW checks below look for.
void await(platform::Task<void> task) {
    EXPECT_TRUE(platform::runUntilDone(task));
    task.result();
}

TEST(DecoderMode, OnlyExactHwAndSwAreKept) {
    struct Case {
        std::optional<std::string> stored;
        std::string mode;
        std::string hwdec;
    } cases[] = {
        {std::nullopt, "auto", "auto-safe"},
        {"hw", "hw", "auto-safe"},
        {"sw", "sw", "no"},
        {"HW", "auto", "auto-safe"},
        {"auto", "auto", "auto-safe"},
        {" sw", "auto", "auto-safe"},
        {"", "auto", "auto-safe"},
    };
    for (const auto& c : cases) {
        useFreshStore();
        // An absent key and a stored empty string are separate cases, so nothing is written when
        // the row has no value.
        if (c.stored) {
            ASSERT_TRUE(platform::settings().setString(kDecoderModeKey, *c.stored));
        }
        // The mode read back, not the stored text, goes into resolveHwdec. " sw" is not trimmed,
        // so it reads as "auto" and ends as "auto-safe" rather than "no".
        std::string mode = await(getDecoderMode());
        EXPECT_EQ(mode, c.mode) << c.stored.value_or("(absent)");
        EXPECT_EQ(resolveHwdec(mode), c.hwdec) << c.stored.value_or("(absent)");
    }
}

// "sw" gives "no" from retry 0. The other modes, unknown text included, keep "auto-safe" through
// retry 1 and give "no" from retry 2.
TEST(ResolveHwdec, SoftwareForSwAndFromTheSecondCodecRetry) {
    struct Case {
        const char* mode;
        int retry;
        const char* expected;
    } cases[] = {
        {"sw", 0, "no"},           {"sw", 1, "no"},   {"hw", 0, "auto-safe"},
        {"hw", 1, "auto-safe"},    {"hw", 2, "no"},   {"auto", 0, "auto-safe"},
        {"auto", 1, "auto-safe"},  {"auto", 2, "no"}, {"auto", 5, "no"},
        {"other", 0, "auto-safe"}, {"", 3, "no"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveHwdec(c.mode, c.retry), c.expected) << c.mode << " retry " << c.retry;
    }
}

// hardwareAcceleration stays true even for "no": the choice of software decoding travels in the
// hwdec string alone.
TEST(VideoControllerConfig, CarriesTheHwdecWithAccelerationAtScaleOne) {
    auto config = buildVideoControllerConfig("no");
    EXPECT_EQ(config.hwdec, "no");
    EXPECT_TRUE(config.hardwareAcceleration);
    EXPECT_EQ(config.scale, 1.0);
}

// With nothing stored the result equals that of 32: 32 * 1048576 = 33554432. A stored 0 stays 0
// and does not fall back to that default. kMax / 1024 is 2^53 - 1, and times 2^20 it would be near
// 2^73, so the result is held at kMax.
TEST(BufferSize, MegabytesFromTheSettingTimesOneMebibyte) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::optional<std::int64_t> stored;
        std::int64_t expected;
    } cases[] = {
        {std::nullopt, 33554432}, {128, 134217728}, {32, 33554432},      {256, 268435456},
        {100, 104857600},         {0, 0},           {kMax / 1024, kMax},  // saturates instead of
                                                                          // overflowing
    };
    for (const auto& c : cases) {
        useFreshStore();
        if (c.stored) {
            ASSERT_TRUE(platform::settings().setInt(kBufferSizeMbKey, *c.stored));
        }
        EXPECT_EQ(await(_getBufferSizeBytes()), c.expected) << c.stored.value_or(-1);
    }
}

// A player whose steps answer, or fail before or after their first wait, recording what was
// asked of it.
class FakePlayer : public PlayerControl {
public:
    // AtOnce throws before the first co_await and WhileWaiting after it. propertyText and step are
    // coroutines, so even an AtOnce throw passes through the task's promise, unlike a throw from
    // an ordinary function.
    enum class Failure { None, AtOnce, WhileWaiting };
    Failure stopFailure = Failure::None;
    Failure releaseFailure = Failure::None;
    Failure propertyFailure = Failure::None;
    std::string hwdecCurrent;
    // A step adds its name on entry and "<name> done" only if it finishes. "stop" with no "stop
    // done" therefore marks a failed stop, and the order shows whether release waited for stop to
    // end.
    std::vector<std::string> calls;

    platform::Task<std::string> propertyText(std::string name) override {
        calls.push_back("get " + name);
        if (propertyFailure == Failure::AtOnce) {
            throw std::runtime_error("released");
        }
        co_await platform::sleepFor(1);
        if (propertyFailure == Failure::WhileWaiting) {
            throw std::runtime_error("property unavailable");
        }
        co_return hwdecCurrent;
    }
    platform::Task<void> stop() override { return step("stop", stopFailure); }
    platform::Task<void> release() override { return step("release", releaseFailure); }

private:
    // The name is taken by value because it is used again after the wait. The temporary made from
    // "stop" or "release" is gone by then, and a reference to it would dangle.
    platform::Task<void> step(std::string name, Failure failure) {
        calls.push_back(name);
        if (failure == Failure::AtOnce) {
            throw std::runtime_error(name + " failed");
        }
        co_await platform::sleepFor(1);
        if (failure == Failure::WhileWaiting) {
            throw std::runtime_error(name + " failed later");
        }
        calls.push_back(name + " done");
    }
};

// A stop that throws from the call itself, before any task exists.
class ThrowingStopPlayer : public FakePlayer {
public:
    // With no co_await in the body this is a plain function, so the exception leaves the call
    // itself and there is no task to await. disposePlayerSafely has to guard the call as well as
    // the wait.
    platform::Task<void> stop() override {
        calls.push_back("stop");
        throw std::runtime_error("stop threw before any task existed");
    }
};

TEST(DisposePlayerSafely, ReleasesWhateverStopDoesAndNoErrorEscapes) {
    using F = FakePlayer::Failure;
    struct Case {
        F stop;
        F release;
        std::vector<std::string> calls;
    } cases[] = {
        {F::None, F::None, {"stop", "stop done", "release", "release done"}},
        {F::WhileWaiting, F::None, {"stop", "release", "release done"}},
        {F::None, F::WhileWaiting, {"stop", "stop done", "release"}},
        {F::WhileWaiting, F::WhileWaiting, {"stop", "release"}},
    };
    // A new player for each row starts with an empty call list, so the whole sequence can be
    // compared.
    for (const auto& c : cases) {
        auto player = std::make_shared<FakePlayer>();
        player->stopFailure = c.stop;
        player->releaseFailure = c.release;
        EXPECT_NO_THROW(await(disposePlayerSafely(player)));
        EXPECT_EQ(player->calls, c.calls);
    }
}

TEST(DisposePlayerSafely, AStopThatThrowsAtOnceStillLeadsToRelease) {
    auto player = std::make_shared<ThrowingStopPlayer>();
    EXPECT_NO_THROW(await(disposePlayerSafely(player)));
    EXPECT_EQ(player->calls, (std::vector<std::string>{"stop", "release", "release done"}));
}

TEST(RecordActiveHwdec, KeepsTheLastNonEmptyTrimmedValue) {
    using F = FakePlayer::Failure;
    struct Case {
        std::string before;
        std::string reported;
        F failure;
        std::string after;
    } cases[] = {
        {"", "vaapi", F::None, "vaapi"},
        {"vaapi", "  no\n", F::None, "no"},
        {"vaapi", "   ", F::None, "vaapi"},  // blanks only: unchanged
        {"vaapi", "", F::None, "vaapi"},
        {"vaapi", "no", F::AtOnce, "vaapi"},        // player already released
        {"vaapi", "no", F::WhileWaiting, "vaapi"},  // property unavailable
    };
    for (const auto& c : cases) {
        // The notifier is shared and outlives each row, so its starting value is set every time.
        base::activeHwdec().set(c.before);
        auto player = std::make_shared<FakePlayer>();
        player->hwdecCurrent = c.reported;
        player->propertyFailure = c.failure;
        EXPECT_NO_THROW(await(recordActiveHwdec(player)));
        EXPECT_EQ(base::activeHwdec().value(), c.after) << "'" << c.reported << "'";
        // The property is asked for exactly once, even when the read fails, since the fake records
        // the request before it throws.
        EXPECT_EQ(player->calls, (std::vector<std::string>{"get hwdec-current"}));
    }
}

}  // namespace
}  // namespace valdora::media
