#include "app/player/playback_rate.h"

#include <cmath>

#include "app/player/playback_controller.h"
#include "app/player/playback_options.h"

namespace valdora::player {

bool PlaybackRate::choose(double rate) {
    if (!std::isfinite(rate) || rate <= 0) {
        return false;
    }
    m_chosen = rate;
    return true;
}

bool PlaybackRate::applyTo(PlaybackPlayer& player) const {
    return player.setProperty("speed", speedText(m_chosen));
}

std::string PlaybackRate::speedText(double rate) {
    // The same locale-free four-decimal form as a seek target.
    return seekTargetText(rate);
}

}  // namespace valdora::player
