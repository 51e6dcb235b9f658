// The full-screen player's keys, zapping, the in-player panels, the nearby-channel strip and the
// fast-forward badge: the parts of FullscreenPlayerScreen that change the entry or its rate.
#include <gdk/gdk.h>

#include <algorithm>
#include <chrono>

#include "app/media/player_view_rules.h"
#include "app/player/ui/controls_bar.h"
#include "app/player/ui/fullscreen_player_screen.h"
#include "app/player/ui/player_actions.h"
#include "app/player/ui/player_key_map.h"
#include "app/player/zapping.h"
#include "app/widgets/mpv_player.h"
#include "engine/key_actions.h"
#include "engine/overlays.h"

namespace valdora::player {

namespace {

using catalogue::Field;

constexpr unsigned kArrowSeekIndicatorMs = 800;
// A tenth of the controller's volume range of 0 to 1.
constexpr double kVolumeStep = 0.1;
constexpr int kZapArrowsGap = 20;
constexpr int kStripEndGap = 80;

}  // namespace

// Creates the layers that showZapLayers() later fills. The order matters: the special playback is
// built on the transport, so the transport has to exist first.
void FullscreenPlayerScreen::buildZapLayers() {
    m_transport = std::make_unique<PlayerTransport>(
        [this]() -> media::PlaybackPlayer* {
            // The player is looked up on each call and not stored, so the transport follows a
            // change of player and gets null once the screen is disposed.
            return m_disposed || !m_controller ? nullptr : m_controller->player();
        },
        [this](double seconds) { m_controller->seekTo(seconds); });
    m_special =
        std::make_unique<SpecialPlayback>(*m_transport, [this](unsigned ms) { return sleep(ms); });
    m_special->onChanged = [this] {
        if (!m_disposed) {
            showZapLayers();
        }
    };

    m_zapArrows = std::make_unique<ZapArrows>([this](int step) { _zap(step); });
    m_zapArrows->set_halign(Gtk::ALIGN_END);
    m_zapArrows->set_valign(Gtk::ALIGN_CENTER);
    m_zapArrows->set_margin_end(kZapArrowsGap);
    m_overlayLayer.add_overlay(*m_zapArrows);
    // Pass-through lets presses beside the buttons reach the picture below, while the buttons
    // still get their own.
    m_overlayLayer.set_overlay_pass_through(*m_zapArrows, true);

    m_strip = std::make_unique<NearbyChannelStrip>([this](int index) { _zapTo(index); });
    m_strip->set_halign(Gtk::ALIGN_FILL);
    m_strip->set_valign(Gtk::ALIGN_END);
    m_strip->set_margin_end(kStripEndGap);
    m_overlayLayer.add_overlay(*m_strip);
    m_overlayLayer.set_overlay_pass_through(*m_strip, true);

    m_panels = std::make_unique<PlayerPanels>(
        [this](const std::string& category, bool byKey) { pickPanelCategory(category, byKey); },
        [this](const std::string& category, int index) { _switchToChannel(category, index); });
    m_overlay.add_overlay(*m_panels);

    m_rateBadge = std::make_unique<RateBadge>();
    m_rateBadge->set_halign(Gtk::ALIGN_CENTER);
    m_rateBadge->set_valign(Gtk::ALIGN_CENTER);
    // A show_all() on a parent would otherwise reveal the badge; showZapLayers() alone decides
    // when it is visible.
    m_rateBadge->set_no_show_all(true);
    m_panelChanged = m_panel.listen([this](const PanelSelection&) { showZapLayers(); });
    m_overlay.add_overlay(*m_rateBadge);
    m_overlay.set_overlay_pass_through(*m_rateBadge, true);

    // The panels are as wide as a share of the screen.
    m_root.signal_size_allocate().connect([this](Gtk::Allocation&) { showZapLayers(); });
}

// Redraws the strip, the panels and the rate badge from the current state. It keeps no state of
// its own, so it can be called after any change, and presses, panel changes, rate changes and
// resizes all end here.
void FullscreenPlayerScreen::showZapLayers() {
    // A resize can come before the layers are built. The strip and the special playback are
    // created before the panels, so the test on m_panels covers them too.
    if (!m_controller || !m_panels) {
        return;
    }
    const media::PlaybackController& state = *m_controller;
    const int index = state.currentIndex();
    const int size = static_cast<int>(state.channelList().size());
    // An entry that is not live gets an empty list, which hides the strip below.
    std::vector<int> nearby = isLive() ? nearbyCandidates(index, size) : std::vector<int>();
    m_strip->update(state.channelList(), index, nearby);
    m_strip->set_visible(!nearby.empty());

    PanelView view;
    view.categories = m_panel.categories();
    view.open = m_panel.isOpen();
    view.chosen = m_panel.category();
    view.highlighted = highlightedCategory(m_panel.category(), state.channelList());
    view.playedUrl = std::string(state.currentEntry().get(Field::Url));
    view.screenWidth = width();
    // The lower edge of the back button, so the panels can keep clear of it: a top margin of 20
    // and a height of 40 give 60.
    view.clearTop = m_back.get_margin_top() + m_back.get_allocated_height();
    m_panels->update(view);
    // With no categories showing, the panels must let presses through to the picture. The property
    // is written only when it differs, because this runs on every size allocation.
    const bool passThrough = !m_panels->categoriesShown();
    if (m_overlay.get_overlay_pass_through(*m_panels) != passThrough) {
        m_overlay.set_overlay_pass_through(*m_panels, passThrough);
    }

    m_rateBadge->update(m_special->specialRate(), m_special->isRewinding());
    if (m_controlsBar) {
        m_controlsBar->setSpecialRate(m_special->specialRate());
    }
    m_rateBadge->set_visible(m_special->showRateBadge());
}

void FullscreenPlayerScreen::connectWindowKeys(Gtk::Window& window) {
    // The tracker sees every key first, so a held key reads as a repeat here.
    (void)engine::KeyTracker::of(window);
    // Before the window hands the key to the focused widget: the player's keys come first.
    m_windowKeys = window.signal_key_press_event().connect(
        sigc::mem_fun(*this, &FullscreenPlayerScreen::onWindowKey), false);
    // The overlays stay while one of their controls holds the keyboard focus, and hide in their
    // own time once it moves away. The focus entering or leaving a menu or dialog over the player
    // restarts nothing: the menus decide whether the overlays stay.
    m_windowFocus = window.signal_set_focus().connect([this](Gtk::Widget*) {
        if (m_disposed) {
            return;
        }
        // gtkmm runs this handler after the default one, so focusInOverlays() already sees the new
        // focus. Only the stored flag still knows the old one, and comparing them finds the moment
        // the focus leaves. The flag has to be updated after the comparison.
        const bool left = m_focusWasInOverlays && !focusInOverlays();
        m_focusWasInOverlays = focusInOverlays();
        if (left && m_showOverlays && !m_panel.isOpen() && engine::openOverlays(*this).empty()) {
            _startOverlayTimer();
        }
    });
}

// The back button is compared by itself, while everything else counts by lying inside the overlay
// layer.
bool FullscreenPlayerScreen::focusInOverlays() const {
    auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
    const Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    return focus &&
           (focus == &m_back || focus->is_ancestor(const_cast<Gtk::Overlay&>(m_overlayLayer)));
}

void FullscreenPlayerScreen::takeKeyboardFocus() {
    // Focus held by a widget outside this screen is left alone. With no focus inside, Enter and
    // the arrows act as the player's keys and not on a control.
    if (focusInside()) {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
            window->unset_focus();
        }
    }
}

bool FullscreenPlayerScreen::focusInside() const {
    auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
    const Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    // Unlike the bar's own focusInside(), this also counts the screen itself as focused.
    return focus &&
           (focus == this || focus->is_ancestor(const_cast<FullscreenPlayerScreen&>(*this)));
}

// Returning true keeps the key from the focused widget, false lets GTK go on with it. The order of
// the checks sets the priority: Enter on a focused control, then the bar's keys, then the
// player's.
bool FullscreenPlayerScreen::onWindowKey(GdkEventKey* event) {
    engine::Navigator* stack = navigator();
    // Under a modal layer the navigator is insensitive; the layer owns the keys.
    if (m_disposed || !stack || stack->top() != this || !get_is_drawable() ||
        !gtk_widget_is_sensitive(GTK_WIDGET(gobj()))) {
        return false;
    }
    const engine::KeyInput input = engine::readKey(*this, *event);
    // Held keys act once: repeats go on to the window's default handling.
    if (!input.isDown()) {
        return false;
    }
    // Enter and Select run the control holding the keyboard focus.
    if (input.action == engine::KeyAction::Select && focusInside()) {
        return false;
    }
    // The same key can differ by focus: Left skips 2 s when the focus is in the bar, and is
    // otherwise left to decidePlayerKey().
    if (m_controlsBar->handleKeyInside(*event)) {
        return true;
    }
    return _handleTvKey(playerKeyOf(input));
}

// Gathers the state the decision depends on, lets decidePlayerKey() choose, then carries the
// command out. Only Ignore returns false. Every other command claims the key even when it changes
// nothing, such as fast-forward on a live entry.
bool FullscreenPlayerScreen::_handleTvKey(PlayerKey key) {
    if (!m_controller) {
        return false;
    }
    PlayerKeyState state;
    state.kind = entryKind(m_controller->currentEntry().get(Field::Type));
    state.overlaysShown = m_showOverlays;
    state.panelOpen = m_panel.isOpen();
    state.specialPlayback = m_special->running();
    state.controlFocused = focusInside();
    const PlayerCommand command = decidePlayerKey(key, state);
    const bool onDemand = state.kind == EntryKind::OnDemand;
    switch (command) {
        case PlayerCommand::Ignore:
            return false;
        case PlayerCommand::TogglePlayPause:
            // When the transport is not available, the key is still claimed, but neither playback
            // nor the overlays change.
            if (m_transport->available()) {
                m_special->_togglePlayPause();
                _toggleOverlays();
            }
            break;
        case PlayerCommand::Play:
        case PlayerCommand::Pause:
            // Both commands share this line, so Pause arrives as setPlaying(false). Neither
            // toggles: pressing Play twice asks for the same state twice.
            m_transport->setPlaying(command == PlayerCommand::Play);
            _toggleOverlays();
            break;
        case PlayerCommand::SubtitleMenu:
            m_playerActions->_showSubtitleMenu();
            break;
        case PlayerCommand::QuickActions:
            m_playerActions->_showTvQuickActions();
            break;
        case PlayerCommand::CycleForward:
            // Fast-forward and rewind work only for on-demand entries.
            if (onDemand) {
                m_special->_cycleForwardSpeed();
            }
            break;
        case PlayerCommand::CycleRewind:
            if (onDemand) {
                m_special->_cycleRewindSpeed();
            }
            break;
        case PlayerCommand::ZapPrevious:
            _zap(-1);
            break;
        case PlayerCommand::ZapNext:
            _zap(1);
            break;
        case PlayerCommand::StopSpecialPlayback:
            m_special->_stopSpecialPlayback();
            break;
        case PlayerCommand::SeekBackward:
            arrowSeek(false);
            break;
        case PlayerCommand::SeekForward:
            arrowSeek(true);
            break;
        case PlayerCommand::VolumeUp:
            _changeVolume(kVolumeStep);
            break;
        case PlayerCommand::VolumeDown:
            _changeVolume(-kVolumeStep);
            break;
        case PlayerCommand::ClosePanel:
            m_panel.close();
            // The overlays stay, and hide in their own time again.
            _startOverlayTimer();
            break;
        case PlayerCommand::OpenPanel:
            m_showOverlays = true;
            // The timer is stopped before the panel opens, or the overlays could hide behind it.
            // ClosePanel starts it again.
            m_overlayTimer.disconnect();
            showOverlayLayer();
            m_panel.open();
            m_panels->focusList(false);
            break;
        case PlayerCommand::ShowOverlays:
            _toggleOverlays();
            break;
        case PlayerCommand::FocusBackButton:
            _toggleOverlays();
            m_back.grab_focus();
            break;
    }
    return true;
}

void FullscreenPlayerScreen::arrowSeek(bool forward) {
    // Every press goes through the run, which chooses the step from the direction and the time of
    // the press. The seek and the indicator share that one step, and without a player only the
    // indicator shows.
    const int step = m_seekRun.press(forward, ArrowSeekRun::Clock::now());
    if (media::PlaybackPlayer* player = m_controller->player()) {
        m_controller->seekTo(
            arrowSeekTarget(forward, step, player->position(), player->duration()));
    }
    setSeekIndicator(forward, step);
    restartSeekIndicatorTimer(kArrowSeekIndicatorMs);
}

void FullscreenPlayerScreen::_changeVolume(double step) {
    // Clamped to the ends of the range: 0.95 plus a step gives 1.0, and 0.05 minus a step gives
    // 0.0.
    m_controller->setVolume(std::clamp(m_controller->volume() + step, 0.0, 1.0));
    m_showVolumeOverlay = true;
    restartVolumeOverlayTimer();
    showVolumeBar();
    // A key press has no release to wait for, as the drag has, so each step is saved at once.
    m_controller->_saveVolume();
}

// zapTarget() decides from the current index, the step and the list size. An empty result leaves
// the current entry playing.
void FullscreenPlayerScreen::_zap(int step) {
    const int size = static_cast<int>(m_controller->channelList().size());
    if (auto target = zapTarget(m_controller->currentIndex(), step, size)) {
        m_controller->selectEntry(*target);
    }
}

void FullscreenPlayerScreen::_zapTo(int index) {
    const int size = static_cast<int>(m_controller->channelList().size());
    // The index comes from a strip button, so it is checked against the size of the list as it is
    // now.
    if (auto target = jumpTarget(index, size)) {
        m_controller->selectEntry(*target);
    }
}

void FullscreenPlayerScreen::_switchToChannel(const std::string& category, int index) {
    // The pick gives a whole list together with an index into it. If it is empty, the current
    // list, the entry and the overlays all stay as they were.
    auto target = m_panel.pick(category, index);
    if (!target) {
        return;
    }
    // The list is moved out of the pick, so target must not be read for it afterwards.
    m_controller->switchList(std::move(target->list), target->index);
    m_showOverlays = true;
    showOverlayLayer();
    // The overlays show the new entry and then hide in their own time.
    _startOverlayTimer();
}

void FullscreenPlayerScreen::pickPanelCategory(const std::string& category, bool byKey) {
    // The category is chosen before the focus moves, so that the focus goes to the list of the new
    // category. A choice made with the pointer leaves the keyboard focus where it was.
    m_panel.choose(category);
    if (byKey) {
        m_panels->focusList(true);
    }
}

void FullscreenPlayerScreen::entryCompleted() {
    // The last frame stays; the overlays show the entry and the way back.
    if (!m_disposed) {
        _toggleOverlays();
    }
}

std::string FullscreenPlayerScreen::seekIndicatorText(bool forward) const {
    const widgets::SeekIndicator& indicator = forward ? m_forwardIndicator : m_rewindIndicator;
    // The flag decides and not the indicator's own text, so a hidden indicator always gives an
    // empty string.
    const bool shown = forward ? m_showForwardIndicator : m_showRewindIndicator;
    return shown ? indicator.text() : std::string();
}

}  // namespace valdora::player
