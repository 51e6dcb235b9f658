#include "app/player/sleep_timer.h"

namespace valdora::player {

void SleepTimer::start(int minutes) {
    cancel();
    if (minutes <= 0) {
        return;
    }
    m_minutesLeft = minutes;
    m_host.startTicks(kSleepTickMs, [this] { tick(); });
    m_host.changed();
}

void SleepTimer::cancel() {
    m_host.stopTicks();
    if (m_minutesLeft != 0) {
        m_minutesLeft = 0;
        m_host.changed();
    }
}

void SleepTimer::tick() {
    if (!m_host.screenShown()) {
        return;
    }
    --m_minutesLeft;
    if (m_minutesLeft >= 1) {
        m_host.changed();
        return;
    }
    m_minutesLeft = 0;
    m_host.stopTicks();
    // The user is choosing something in a menu or dialog over the player: the countdown ends
    // and the player plays on.
    if (!m_host.screenOnTop()) {
        m_host.changed();
        return;
    }
    m_host.closeScreen();
}

}  // namespace valdora::player
