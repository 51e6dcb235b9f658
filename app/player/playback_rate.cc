/*
 * Checks and stores the chosen speed; choosing one does not change playback until applyTo sends it
 * to a player.
 */
#include "app/player/playback_rate.h"

#include <cmath>

#include "app/media/playback_controller.h"
#include "app/media/playback_options.h"

namespace valdora::player {

bool PlaybackRate::choose(double rate) {
    // NaN fails every comparison, so the sign test alone would let it through.
    if (!std::isfinite(rate) || rate <= 0) {
        return false;
    }
    m_chosen = rate;
    return true;
}

bool PlaybackRate::applyTo(media::PlaybackPlayer& player) const {
    return player.setProperty("speed", speedText(m_chosen));
}

std::string PlaybackRate::speedText(double rate) {
    // The same locale-free four-decimal form as a seek target.
    return media::seekTargetText(rate);
}

}  // namespace valdora::player
