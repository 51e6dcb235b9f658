/*
 * Adapts the current player to the RateTarget interface. The player is fetched anew through a
 * callback on each call and never kept, so a change of player takes effect at once; with none,
 * queries answer false or 0 and commands do nothing.
 */
#include "app/player/ui/player_transport.h"

#include <charconv>
#include <string>
#include <utility>

#include "app/widgets/mpv_player.h"

namespace valdora::player {

namespace {

// Locale-free: after GTK has started, printf may write "1,5".
std::string speedText(double speed) {
    // The shortest form of a double fits well within 32 characters; 1.5 gives "1.5" and 2.0 gives
    // "2". No terminator is written, so the length comes from the end pointer.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, speed);
    return std::string(buffer, result.ptr);
}

}  // namespace

PlayerTransport::PlayerTransport(std::function<media::PlaybackPlayer*()> player,
                                 std::function<void(double)> seek)
    : m_player(std::move(player)), m_seek(std::move(seek)) {}

bool PlayerTransport::available() const {
    return m_player() != nullptr;
}

bool PlayerTransport::playing() const {
    // The cast gives null for no player and for another kind of player, and both count as not
    // playing.
    auto* mpv = dynamic_cast<widgets::MpvPlayer*>(m_player());
    return mpv && mpv->state().playing;
}

void PlayerTransport::setPlaying(bool playing) {
    if (auto* player = m_player()) {
        player->setProperty("pause", playing ? "no" : "yes");
    }
}

void PlayerTransport::setSpeed(double speed) {
    if (auto* player = m_player()) {
        player->setProperty("speed", speedText(speed));
    }
}

double PlayerTransport::position() const {
    auto* player = m_player();
    return player ? player->position() : 0;
}

void PlayerTransport::seekTo(double seconds) {
    if (m_player()) {
        // The player is only checked for here; the seek itself goes through the callback.
        m_seek(seconds);
    }
}

}  // namespace valdora::player
