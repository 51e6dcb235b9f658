/*
 * Runs fast-forward and rewind as a small state machine and drives the player through RateTarget.
 * Fast-forward raises the player's own speed, while rewind pauses the player and moves its
 * position back from a coroutine that sleeps between steps. Raising the rewind token is how a
 * sleeping loop is told to end: it compares its own token when it wakes. Both cycles return to
 * normal play through _stopSpecialPlayback, which restores the speed chosen in the menu.
 */
#include "app/player/special_playback.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <utility>

namespace valdora::player {

namespace {

constexpr unsigned kRewindTickMs = 500;
// The leading 1 is normal play, so the first press finds 2 after it. The rewind list needs no such
// entry because a rewind starts at 2 directly.
constexpr std::array<double, 5> kForwardRates{1, 2, 4, 8, 16};
constexpr std::array<double, 4> kRewindRates{2, 4, 8, 16};

// The rate after `rate` in `rates`; none after the last one or when `rate` is not listed.
template <std::size_t N>
double nextRate(const std::array<double, N>& rates, double rate) {
    // Exact comparison of doubles works here because the special rate is only ever set to 1.0, 2
    // or a value from these lists.
    auto it = std::find(rates.begin(), rates.end(), rate);
    if (it == rates.end() || std::next(it) == rates.end()) {
        return 0;
    }
    return *std::next(it);
}

}  // namespace

SpecialPlayback::SpecialPlayback(RateTarget& target, Sleep sleep)
    : m_target(target), m_sleep(std::move(sleep)) {}

void SpecialPlayback::changed() {
    if (onChanged) {
        onChanged();
    }
}

void SpecialPlayback::_togglePlayPause() {
    if (!m_target.available()) {
        return;
    }
    if (running()) {
        _stopSpecialPlayback();
        return;
    }
    m_target.setPlaying(!m_target.playing());
}

void SpecialPlayback::_cycleForwardSpeed() {
    if (!m_target.available()) {
        return;
    }
    if (m_isRewinding) {
        _stopSpecialPlayback();
        return;
    }
    const double next = nextRate(kForwardRates, m_specialRate);
    // After 16 nextRate gives 0, so the next press lands here and returns to normal play.
    if (next <= 1.0) {
        _stopSpecialPlayback();
        return;
    }
    // A paused player has to play first, or the raised speed would move nothing.
    if (!m_target.playing()) {
        m_target.setPlaying(true);
    }
    m_target.setSpeed(next);
    m_specialRate = next;
    m_showRateBadge = true;
    changed();
}

void SpecialPlayback::_cycleRewindSpeed() {
    if (!m_target.available()) {
        return;
    }
    // A rate other than 1.0 without the rewinding flag means that fast-forward is running.
    if (!m_isRewinding && m_specialRate != 1.0) {
        _stopSpecialPlayback();
        return;
    }
    if (m_isRewinding) {
        const double next = nextRate(kRewindRates, m_specialRate);
        if (next == 0) {
            _stopSpecialPlayback();
            return;
        }
        m_specialRate = next;
    } else {
        // Paused, so that playback does not advance the position between two backward steps.
        m_target.setPlaying(false);
        m_isRewinding = true;
        m_specialRate = 2;
    }
    m_showRateBadge = true;
    // Also runs when only the rate rises: the new token ends the older loop, so a single loop goes
    // on seeking.
    startRewindTimer();
    changed();
}

void SpecialPlayback::startRewindTimer() {
    runRewindTimer(++m_rewindToken).detach();
}

platform::Task<void> SpecialPlayback::runRewindTimer(std::uint64_t token) {
    // Taken before the first wait. After each wait it is asked before the token, because the
    // object, and the token with it, may be gone by then.
    auto watch = m_lifetime.watch();
    while (true) {
        co_await m_sleep(kRewindTickMs);
        if (!watch.alive() || token != m_rewindToken) {
            co_return;
        }
        if (!m_target.available()) {
            ++m_rewindToken;
            co_return;
        }
        // The distance rewound in one tick: 2 x 500 ms is 1.0 s, 16 x 500 ms is 8.0 s.
        const double stepSeconds = std::round(m_specialRate * kRewindTickMs) / 1000.0;
        const double target = m_target.position() - stepSeconds;
        if (target > 0) {
            m_target.seekTo(target);
            continue;
        }
        // The start is reached: from 3 s at rate 8 the step of 4 s gives -1, so the position
        // becomes 0 and normal play resumes there.
        m_target.seekTo(0);
        _stopSpecialPlayback();
        co_return;
    }
}

void SpecialPlayback::_stopSpecialPlayback() {
    ++m_rewindToken;
    m_isRewinding = false;
    m_specialRate = 1.0;
    m_showRateBadge = false;
    // The state above is cleared even without an available player; only the calls to the player
    // are skipped.
    if (m_target.available()) {
        // Normal play runs at the speed chosen in the menu, so its check mark stays true.
        m_target.setSpeed(m_playbackSpeed);
        if (!m_target.playing()) {
            m_target.setPlaying(true);
        }
    }
    changed();
}

// Unlike _stopSpecialPlayback this sends nothing to the player and also forgets the speed chosen
// in the menu.
void SpecialPlayback::reset() {
    ++m_rewindToken;
    m_isRewinding = false;
    m_specialRate = 1.0;
    m_showRateBadge = false;
    m_playbackSpeed = 1.0;
    changed();
}

void SpecialPlayback::setPlaybackSpeed(double speed) {
    // The finite test is needed for NaN, which would pass the comparison with 0.
    if (!std::isfinite(speed) || speed <= 0) {
        return;
    }
    m_playbackSpeed = speed;
    if (!running() && m_target.available()) {
        m_target.setSpeed(speed);
    }
    changed();
}

}  // namespace valdora::player
