// The full-screen player's pointer: presses, drags and the wheel over the picture, the volume
// drag at the right edge, double taps and held presses on the seek zones, and the timers that
// hide the volume bar and the seek indicators again.
#include "app/player/ui/controls_bar.h"
#include "app/player/ui/fullscreen_player_screen.h"

namespace valdora::player {

namespace {

constexpr unsigned kVolumeHideMs = 2000;
constexpr unsigned kDoubleTapIndicatorMs = 800;
constexpr unsigned kHoldIndicatorMs = 500;
constexpr unsigned kHoldTickMs = 400;

}  // namespace

// Settles what the whole gesture will be: the volume drag at the edge, the picture drag, or
// neither. The moves and the release that follow only read what is stored here. The panel or
// overlay action is carried out at once.
void FullscreenPlayerScreen::handlePress(double x, double y) {
    const double w = width();
    // A press on the shown controls bar is for its controls: it opens no panel at the left
    // edge and starts no volume drag at the right.
    const bool onBar = m_controlsBar->covers(m_root, x, y);
    m_volumeDragActive = !onBar && media::startsVolumeDrag(x, w);
    if (m_volumeDragActive) {
        m_volumeDragStartY = y;
        // Moves are measured from this start point and volume, which is why both are kept until
        // the next volume drag.
        m_volumeDragStartVolume = m_controller->volume();
    }
    media::PressAction action =
        media::pressAction(x, w, m_panel.isOpen(), m_panel.category().has_value());
    // Only the panel opening is replaced. The other actions stay as they are on the bar, so a
    // press there can still close an open panel.
    if (onBar && action == media::PressAction::OpenCategoryPanel) {
        action = media::PressAction::ShowOverlays;
    }
    // Elsewhere over the picture a vertical drag steps the volume; the right part keeps its
    // own volume drag and the panels their lists.
    if (!onBar && !m_volumeDragActive &&
        (action == media::PressAction::ShowOverlays ||
         action == media::PressAction::ClosePanelAndShowOverlays)) {
        media::PlaybackPlayer* player = m_controller->player();
        // This drag works on the player's own volume scale, with 100 as the start when there is no
        // player, while the edge drag uses the controller's volume.
        m_pictureDrag.start(x, y, player ? player->volume() : 100);
    } else {
        // Ends a drag left from an earlier press, so at most one of the two drags is active.
        m_pictureDrag.stop();
    }
    switch (action) {
        case media::PressAction::PanelOwnsPress:
        case media::PressAction::ChannelListOwnsPress:
            break;
        case media::PressAction::OpenCategoryPanel:
            m_panel.open();
            m_showOverlays = true;
            // The overlays must not time out while the panel is open; closing it with a key starts
            // their timer again.
            m_overlayTimer.disconnect();
            showOverlayLayer();
            break;
        case media::PressAction::ClosePanelAndShowOverlays:
            m_panel.close();
            _toggleOverlays();
            break;
        case media::PressAction::ShowOverlays:
            _toggleOverlays();
            break;
    }
    showZapLayers();
}

void FullscreenPlayerScreen::handleMove(double x, double y) {
    // The picture drag takes the move whether or not it gives a new volume. It sets the player
    // directly and leaves the volume bar alone.
    if (m_pictureDrag.active()) {
        media::PlaybackPlayer* player = m_controller->player();
        if (auto volume = m_pictureDrag.update(x, y); volume && player) {
            player->setVolume(*volume);
        }
        return;
    }
    if (!m_volumeDragActive || !m_volumeDragStartY || !m_volumeDragStartVolume) {
        return;
    }
    // Computed from the start of the drag and not from the last move, so small errors do not add
    // up and going back to the start point gives the same result. An empty result leaves the
    // volume unchanged.
    auto volume = media::dragVolume(*m_volumeDragStartVolume, *m_volumeDragStartY, y, height());
    if (!volume) {
        return;
    }
    m_controller->setVolume(*volume);
    m_showVolumeOverlay = true;
    // Each change restarts the countdown, so the bar stays up during the drag and goes 2 s after
    // the last change.
    restartVolumeOverlayTimer();
    showVolumeBar();
}

void FullscreenPlayerScreen::handleRelease() {
    m_pictureDrag.stop();
    // The volume is saved once here and not on each move. The flag is cleared only after it has
    // been tested.
    if (m_volumeDragActive) {
        m_controller->_saveVolume();
    }
    m_volumeDragActive = false;
}

void FullscreenPlayerScreen::handleScroll(double x, double y, double dy) {
    // A purely sideways scroll has no vertical part and changes neither zoom nor volume.
    if (dy == 0) {
        return;
    }
    // One wheel step changes both the zoom and the volume. The zoom also works without a player.
    m_zoom = media::wheelZoom(m_zoom, dy, x, y, width(), height());
    showVideoFrame();
    if (auto* player = m_controller->player()) {
        player->setVolume(media::wheelVolume(player->volume(), dy));
    }
}

void FullscreenPlayerScreen::restartVolumeOverlayTimer() {
    m_volumeOverlayTimer.disconnect();
    m_volumeOverlayTimer = Glib::signal_timeout().connect(
        [this] {
            if (shown()) {
                m_showVolumeOverlay = false;
                showVolumeBar();
            }
            return false;
        },
        kVolumeHideMs);
}

// Sets both flags, so the two indicators never show together. It starts no timer: taps and arrow
// keys start one themselves, and a held press leaves the indicator up between ticks.
void FullscreenPlayerScreen::setSeekIndicator(bool forward, int seconds) {
    m_seekIndicatorSeconds = seconds;
    m_showForwardIndicator = forward;
    m_showRewindIndicator = !forward;
    showSeekIndicators();
}

void FullscreenPlayerScreen::restartSeekIndicatorTimer(unsigned ms) {
    // One timer serves every kind of seek, so the latest one decides when the indicator goes.
    m_seekIndicatorTimer.disconnect();
    m_seekIndicatorTimer = Glib::signal_timeout().connect(
        [this] {
            if (shown()) {
                m_showForwardIndicator = false;
                m_showRewindIndicator = false;
                showSeekIndicators();
            }
            return false;
        },
        ms);
}

void FullscreenPlayerScreen::_handleDoubleTap(double x) {
    media::PlaybackPlayer* player = m_controller->player();
    if (!player) {
        return;
    }
    const double w = width();
    m_controller->seekTo(media::doubleTapTarget(x, w, player->position(), player->duration()));
    // The exact middle counts as forward: at a width of 1000, x = 499 shows rewind and x = 500
    // shows forward.
    setSeekIndicator(x >= w / 2, media::kDoubleTapSeconds);
    restartSeekIndicatorTimer(kDoubleTapIndicatorMs);
}

void FullscreenPlayerScreen::_startHoldSeek(bool backward) {
    // A timer left from an earlier seek would otherwise hide the indicator in the middle of the
    // hold.
    m_seekIndicatorTimer.disconnect();
    m_holdSeekTimer.disconnect();
    // The first seek comes one tick later, after 400 ms. Until then the count stays 0, which tells
    // _stopHoldSeek() that nothing was sought.
    m_holdSeekTicks = 0;
    m_holdBackward = backward;
    m_holdSeekTimer = Glib::signal_timeout().connect(
        sigc::mem_fun(*this, &FullscreenPlayerScreen::onHoldTick), kHoldTickMs);
}

bool FullscreenPlayerScreen::onHoldTick() {
    if (!shown()) {
        return false;
    }
    ++m_holdSeekTicks;
    // The step depends on how many ticks the hold has lasted, so the third tick, about 1.2 s in,
    // asks for the step of 3. It is applied to the position read at that moment: from 100 s, a
    // step of 10 backward asks for 90 s.
    const int step = media::holdSeekStep(m_holdSeekTicks);
    if (media::PlaybackPlayer* player = m_controller->player()) {
        double position = player->position();
        m_controller->seekTo(m_holdBackward ? position - step : position + step);
    }
    setSeekIndicator(!m_holdBackward, step);
    return true;
}

void FullscreenPlayerScreen::_stopHoldSeek() {
    m_holdSeekTimer.disconnect();
    // No tick has run, so this hold has put up no indicator that needs a timer. The reset below
    // makes a second call end here too.
    if (m_holdSeekTicks == 0) {
        return;
    }
    m_holdSeekTicks = 0;
    restartSeekIndicatorTimer(kHoldIndicatorMs);
}

}  // namespace valdora::player
