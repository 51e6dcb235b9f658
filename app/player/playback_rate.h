// The playback speed chosen in the speed menu for the entry being played: the rate normal play
// runs at. Fast-forward and rewind set libmpv's rate for their own run only and return to this
// speed when they end, so the menu's choice survives them.
#pragma once

#include <string>

namespace valdora::media {
class PlaybackPlayer;
}

namespace valdora::player {

inline constexpr double kNormalRate = 1.0;

class PlaybackRate {
public:
    // `_playbackSpeed`: 1.0 until the menu chooses another, and again for each new entry.
    [[nodiscard]] double chosen() const { return m_chosen; }
    [[nodiscard]] bool isNormal() const { return m_chosen == kNormalRate; }
    // Keeps `rate` as the chosen speed; a rate that is not a finite positive number is refused.
    bool choose(double rate);
    // A new entry opens: it plays at normal speed.
    void resetForEntry() { m_chosen = kNormalRate; }
    // Sets libmpv's "speed" to the chosen speed (the end of fast-forward or rewind runs it too).
    bool applyTo(media::PlaybackPlayer& player) const;

    // libmpv's "speed" text for `rate`, locale-free.
    [[nodiscard]] static std::string speedText(double rate);

private:
    double m_chosen = kNormalRate;
};

}  // namespace valdora::player
