// The playing libmpv player as fast-forward, rewind and the play keys see it.
#pragma once

#include <functional>

#include "app/media/playback_controller.h"
#include "app/player/special_playback.h"

namespace valdora::player {

class PlayerTransport : public RateTarget {
public:
    // `player` gives the player being played (null while an entry opens or the screen closes);
    // `seek` seeks it.
    PlayerTransport(std::function<media::PlaybackPlayer*()> player,
                    std::function<void(double)> seek);

    bool available() const override;
    bool playing() const override;
    void setPlaying(bool playing) override;
    void setSpeed(double speed) override;
    double position() const override;
    void seekTo(double seconds) override;

private:
    std::function<media::PlaybackPlayer*()> m_player;
    std::function<void(double)> m_seek;
};

}  // namespace valdora::player
