// Play and pause, fast-forward and rewind of the full-screen player, and the playback speed
// chosen in the speed menu, which normal play runs at and fast-forward returns to.
// Headless: it acts on the playing player through RateTarget and waits through a sleep
// function, so the rules run under a fake player and clock.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/lifetime.h"
#include "platform/task.h"

namespace valdora::player {

// What fast-forward and rewind need of the player being played.
class RateTarget {
public:
    virtual ~RateTarget() = default;
    // False while an entry opens or the screen closes: playback is then left alone.
    virtual bool available() const = 0;
    virtual bool playing() const = 0;
    virtual void setPlaying(bool playing) = 0;
    // libmpv "speed", above 0.
    virtual void setSpeed(double speed) = 0;
    virtual double position() const = 0;
    // An absolute seek, kept within 0 and the known duration.
    virtual void seekTo(double seconds) = 0;
};

class SpecialPlayback {
public:
    using Sleep = std::function<platform::Task<void>(unsigned ms)>;

    SpecialPlayback(RateTarget& target, Sleep sleep);
    SpecialPlayback(const SpecialPlayback&) = delete;
    SpecialPlayback& operator=(const SpecialPlayback&) = delete;

    // Ends fast-forward or rewind; otherwise pauses a playing player and plays a paused one.
    void _togglePlayPause();
    // 2, 4, 8, 16, then normal play; a running rewind just ends.
    void _cycleForwardSpeed();
    // Rewinds (paused, seeking back every 500 ms) at 2, 4, 8, 16, then normal play; a running
    // fast-forward just ends.
    void _cycleRewindSpeed();
    // Back to normal play at the chosen speed, playing.
    void _stopSpecialPlayback();
    // An entry opens on a new player: no fast-forward or rewind, the chosen speed 1.0.
    void reset();

    // The speed menu's choice. Set while fast-forward or rewind runs, it applies once they end.
    double playbackSpeed() const { return m_playbackSpeed; }
    void setPlaybackSpeed(double speed);

    double specialRate() const { return m_specialRate; }
    bool isRewinding() const { return m_isRewinding; }
    bool showRateBadge() const { return m_showRateBadge; }
    bool running() const { return m_isRewinding || m_specialRate != 1.0; }

    // Runs after every change of the state above.
    std::function<void()> onChanged;

private:
    void startRewindTimer();
    platform::Task<void> runRewindTimer(std::uint64_t token);
    void changed();

    RateTarget& m_target;
    Sleep m_sleep;
    platform::Lifetime m_lifetime;
    double m_specialRate = 1.0;
    bool m_isRewinding = false;
    bool m_showRateBadge = false;
    double m_playbackSpeed = 1.0;
    std::uint64_t m_rewindToken = 0;
};

}  // namespace valdora::player
