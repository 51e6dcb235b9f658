// A multi-view tile's video: the view of the slot's player placed in the tile and framed for
// its zoom, the subtitles over it, the screen kept awake while it plays, and the tile's keys and
// wheel.
#include "app/media/player_view_rules.h"
#include "app/multiview/ui/mpv_slot_player.h"
#include "app/multiview/ui/slot_tile.h"
#include "engine/key_actions.h"
#include "engine/scroll_steps.h"
#include "engine/video_view_place.h"

namespace valdora::multiview {

bool SlotTile::showsVideo() const {
    return m_video && followedPlayer();
}

MpvSlotPlayer* SlotTile::followedPlayer() const {
    // A player the slot no longer holds may already be gone: never reach it through the
    // pointer kept here.
    SlotPlayer* held = m_state.player(m_slot);
    return held && held == m_videoPlayer ? dynamic_cast<MpvSlotPlayer*>(held) : nullptr;
}

void SlotTile::dropVideo() {
    m_videoParams.disconnect();
    // The view may have been taken out and freed by its player's release: compare, never touch.
    for (Gtk::Widget* child : m_videoBox.get_children()) {
        if (child == m_video) {
            m_videoBox.remove(*child);
        }
    }
    m_video = nullptr;
    m_videoPlayer = nullptr;
    m_sentFrame.clear();
    m_awake.reset();
}

void SlotTile::placeVideo() {
    auto* player = dynamic_cast<MpvSlotPlayer*>(m_state.player(m_slot));
    Gtk::Widget* view = nullptr;
    if (player && m_state.status(m_slot) == SlotStatus::Playing) {
        view = player->videoView();
    }
    if (view == m_video && player == m_videoPlayer && (!player || followedPlayer())) {
        return;
    }
    dropVideo();
    if (!view) {
        return;
    }
    m_video = view;
    m_videoPlayer = player;
    engine::placeVideoView(m_videoBox, view);
    m_videoParams = player->signalPropertyChanged().connect([this](const std::string& name) {
        if (name == "video-params") {
            showVideoFrame();
        } else if (name == "pause" || name == "idle-active") {
            keepAwake();
        } else if (name == "sub-text" || name == "secondary-sub-text") {
            showSubtitles();
        } else if (name == "paused-for-cache") {
            updateCenter(m_state.status(m_slot));
        }
    });
    showVideoFrame();
    keepAwake();
}

void SlotTile::keepAwake() {
    MpvSlotPlayer* player = followedPlayer();
    const bool playing = player && player->mpvState().playing && !player->mpvState().idle;
    if (playing && !m_awake) {
        m_awake = std::make_unique<engine::ScreenAwake>("Playing video");
    } else if (!playing) {
        m_awake.reset();
    }
}

void SlotTile::showVideoFrame() {
    MpvSlotPlayer* player = followedPlayer();
    if (!player) {
        return;
    }
    const auto& state = player->mpvState();
    auto frame = media::videoFrameProperties(
        media::VideoFit::Contain, m_state.zoom(m_slot), state.videoWidth, state.videoHeight,
        m_videoBox.get_allocated_width(), m_videoBox.get_allocated_height());
    // Sent again only when they change: libmpv redraws the picture at each setting.
    if (frame == m_sentFrame) {
        return;
    }
    for (const auto& [name, value] : frame) {
        player->setProperty(name, value);
    }
    m_sentFrame = std::move(frame);
}

void SlotTile::showSubtitles() {
    MpvSlotPlayer* player = followedPlayer();
    m_subtitle.showFor(player ? &player->mpvState() : nullptr, m_videoBox.get_allocated_width(),
                       m_videoBox.get_allocated_height());
}

std::string SlotTile::subtitleShown() const {
    return m_subtitle.get_visible() ? std::string(m_subtitle.get_text()) : std::string();
}

bool SlotTile::onKey(GdkEventKey* event) {
    const engine::KeyInput key = engine::readKey(m_focus, *event);
    if (!key.isDown()) {
        return false;
    }
    const bool active = m_state.activeSlot() == m_slot && m_state.slotChannel(m_slot);
    switch (key.action) {
        case engine::KeyAction::Select:
            m_state._selectActiveSlot(m_slot);
            return true;
        case engine::KeyAction::PageUp:
            if (active) {
                m_state._changeChannel(m_slot, -1);
                return true;
            }
            return false;
        case engine::KeyAction::PageDown:
            if (active) {
                m_state._changeChannel(m_slot, +1);
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool SlotTile::onScroll(GdkEventScroll* event) {
    double dy = engine::verticalScrollSteps(*event);
    if (m_state.wheelZoom(m_slot, dy, event->x, event->y, m_focus.get_allocated_width(),
                          m_focus.get_allocated_height())) {
        showVideoFrame();
        return true;
    }
    return false;
}

}  // namespace valdora::multiview
