#include "app/player/arrow_seek.h"

#include "app/media/playback_options.h"
#include "app/media/player_view_rules.h"

namespace valdora::player {

namespace {

constexpr std::chrono::milliseconds kRunWindow{500};

}  // namespace

int ArrowSeekRun::press(bool forward, Clock::time_point now) {
    const bool continues =
        m_lastPress && m_lastForward == forward && now - *m_lastPress < kRunWindow;
    m_count = continues ? m_count + 1 : 1;
    m_lastPress = now;
    m_lastForward = forward;
    // A run grows as a hold seek does: 30 s a press, at most 300 s.
    return media::holdSeekStep(m_count);
}

double arrowSeekTarget(bool forward, int step, double position, double duration) {
    return media::clampSeekTarget(forward ? position + step : position - step, duration);
}

}  // namespace valdora::player
