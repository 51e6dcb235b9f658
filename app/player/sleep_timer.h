// The full-screen player's sleep timer: a countdown in whole minutes, one tick a minute, that
// closes the player when it reaches zero unless a menu or dialog is open over it. The clock and the
// screen are reached through Host, so the countdown runs under a fake clock in tests.
#pragma once

#include <functional>

namespace valdora::player {

inline constexpr unsigned kSleepTickMs = 60 * 1000;

class SleepTimer {
public:
    class Host {
    public:
        virtual ~Host() = default;
        // Starts calling `tick` every `periodMs`, replacing a running series; stopTicks ends it.
        virtual void startTicks(unsigned periodMs, std::function<void()> tick) = 0;
        virtual void stopTicks() = 0;
        // Whether the player screen is still on the route stack.
        virtual bool screenShown() const = 0;
        // Whether the player screen is the top-most route: no menu or dialog is open over it.
        virtual bool screenOnTop() const = 0;
        // Takes the player screen off the route stack (its disposal releases the player).
        virtual void closeScreen() = 0;
        // The minutes left changed.
        virtual void changed() = 0;
    };

    // The host stops its ticks when it goes; the timer asks nothing of it on destruction.
    explicit SleepTimer(Host& host) : m_host(host) {}
    SleepTimer(const SleepTimer&) = delete;
    SleepTimer& operator=(const SleepTimer&) = delete;

    // `_startSleepTimer`: replaces a running countdown with one of `minutes`.
    void start(int minutes);
    // `_cancelSleepTimer`.
    void cancel();

    // `_sleepMinutesLeft`: 0 while no countdown runs.
    [[nodiscard]] int minutesLeft() const { return m_minutesLeft; }
    [[nodiscard]] bool running() const { return m_minutesLeft > 0; }

private:
    void tick();

    Host& m_host;
    int m_minutesLeft = 0;
};

}  // namespace valdora::player
