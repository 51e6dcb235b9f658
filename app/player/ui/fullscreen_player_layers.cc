// The full-screen player's layers: how the subtitles, seek zones, controls bar, overlay layer
// (info bar, action row, guide box), volume bar and back button are built and placed, what they
// show of the entry and its player, and the timer that hides the overlays.
#include <gdk/gdk.h>

#include "app/base/localisation.h"
#include "app/guide/epg_service.h"
#include "app/player/ui/controls_bar.h"
#include "app/player/ui/fullscreen_player_screen.h"
#include "app/player/ui/player_actions.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/mpv_player.h"
#include "app/widgets/palette.h"
#include "engine/scroll_steps.h"
#include "platform/clock.h"

namespace valdora::player {

namespace {

using catalogue::Field;

using namespace widgets::icons;

// Counted from the latest start of the timer: a start at 0 s and another at 2 s hide the overlays
// at 5 s.
constexpr unsigned kOverlayHideMs = 3000;
// Keeps the lowest 80 px out of the seek zones, so a double tap or long press down there does not
// seek.
constexpr int kSeekZoneBottomGap = 80;
constexpr int kSubtitleGap = 24;
constexpr int kStripBottomGap = 4;
// 88 px from the bottom edge, before placeBottomLayers adds the height of a shown controls bar.
constexpr int kGuideBoxBottom = 72 + 16;
// The top band: the info bar starts this far from the left edge and ends at least kInfoBarEnd
// from the right one, beside the action row, which ends kActionRowEnd from it.
constexpr int kTopGap = 16;
constexpr int kInfoBarStart = 72;
constexpr int kInfoBarEnd = 380;
constexpr int kActionRowEnd = 50;
constexpr int kInfoBarToRow = 12;
// Compared as plain text with the entry's category in showActionRow, so it has to match the stored
// category and must not be translated.
constexpr const char* kDownloadsCategory = "Downloads";

// Built on the first call and kept for the rest of the run, so callers may hold on to the
// reference.
const Gdk::RGBA& grey() {
    static const Gdk::RGBA color("#9E9E9E");
    return color;
}

// Takes the palette's colour once, on the first call; the reference then stays valid, and a later
// change of the palette would not show here.
const Gdk::RGBA& amber() {
    static const Gdk::RGBA color = widgets::palette::amber();
    return color;
}

// Callers fill this by position, so the order of the fields matters: start, top, end, bottom. {16,
// 0, 16, 24} means 16 px at both sides and 24 px below.
struct Margins {
    int start = 0;
    int top = 0;
    int end = 0;
    int bottom = 0;
};

// Where a layer sits in its overlay: its alignment and its distances from the edges.
void place(Gtk::Widget& widget, Gtk::Align horizontal, Gtk::Align vertical, Margins margins) {
    widget.set_halign(horizontal);
    widget.set_valign(vertical);
    widget.set_margin_start(margins.start);
    widget.set_margin_top(margins.top);
    widget.set_margin_end(margins.end);
    widget.set_margin_bottom(margins.bottom);
}

// An overlay child that takes no pointer events of its own (buttons inside it still do).
void addPassThrough(Gtk::Overlay& overlay, Gtk::Widget& child) {
    // The child has to be in the overlay before pass-through can be set on it, as that is a
    // property of the child's place in this overlay.
    overlay.add_overlay(child);
    overlay.set_overlay_pass_through(child, true);
}

}  // namespace

// Runs once from the constructor, after m_playerActions exists, because the controls bar and the
// action row bind to it. The order of the add_overlay calls is the stacking order: subtitles
// lowest, then seek zones, controls bar, overlay layer and volume bar, with the back button added
// after the zap layers. placeBottomLayers comes last since it reads the controls bar and moves the
// strip.
void FullscreenPlayerScreen::buildLayers() {
    // Every press, move and release over the screen is seen here before the layers act on it.
    m_root.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                      Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    m_pressGesture = Gtk::GestureMultiPress::create(m_root);
    // Button 0 makes the gesture take any mouse button; the default is the primary one alone.
    m_pressGesture->set_button(0);
    m_pressGesture->set_propagation_phase(Gtk::PHASE_CAPTURE);
    m_pressGesture->signal_pressed().connect(
        [this](int, double x, double y) { handlePress(x, y); });
    m_dragGesture = Gtk::GestureDrag::create(m_root);
    m_dragGesture->set_button(0);
    m_dragGesture->set_propagation_phase(Gtk::PHASE_CAPTURE);
    // The gesture reports offsets from where the drag began, while handleMove wants a position: a
    // start at (100, 50) with an offset of (30, -10) gives (130, 40).
    m_dragGesture->signal_drag_update().connect([this](double dx, double dy) {
        double x = 0;
        double y = 0;
        if (m_dragGesture->get_start_point(x, y)) {
            handleMove(x + dx, y + dy);
        }
    });
    m_dragGesture->signal_drag_end().connect([this](double, double) { handleRelease(); });
    m_root.signal_scroll_event().connect(
        [this](GdkEventScroll* event) {
            double dy = engine::verticalScrollSteps(*event);
            double x = event->x;
            double y = event->y;
            auto window = m_root.get_window();
            // Event coordinates are relative to the window that received the event. If that is a
            // child's window, x and y would be off by the child's position, so they are rebuilt
            // from root coordinates: a root x of 500 with the screen's origin at 120 gives 380.
            if (window && event->window != window->gobj()) {
                // Delivered to a window inside the screen: place it from the root position.
                int originX = 0;
                int originY = 0;
                window->get_origin(originX, originY);
                x = event->x_root - originX;
                y = event->y_root - originY;
            }
            handleScroll(x, y, dy);
            // False lets the event go on to other handlers, so a scrollable widget inside the
            // screen still scrolls.
            return false;
        },
        false);
    // The picture's fit, the subtitle size and the volume bar are computed from the screen's size,
    // so a resize has to run them again even if nothing changed in the player.
    m_root.signal_size_allocate().connect([this](Gtk::Allocation&) {
        showVideoFrame();
        showSubtitles();
        showVolumeBar();
    });

    place(m_subtitle, Gtk::ALIGN_CENTER, Gtk::ALIGN_END, {16, 0, 16, kSubtitleGap});
    m_subtitle.set_justify(Gtk::JUSTIFY_CENTER);
    m_subtitle.set_line_wrap(true);
    widgets::addPlayerStyle(m_subtitle, "valdora-player-subtitle");
    addPassThrough(m_overlay, m_subtitle);

    // Without a visible window the event box takes input but paints no background over the video.
    m_seekZones.set_visible_window(false);
    m_seekZones.set_margin_bottom(kSeekZoneBottomGap);
    // Equal halves, with each indicator centred in its own: on a width of 1000 px they sit around
    // 250 and 750.
    m_seekHalves.set_homogeneous(true);
    widgets::addPlayerStyle(m_rewindIndicator, "valdora-player-fade-fast");
    widgets::addPlayerStyle(m_forwardIndicator, "valdora-player-fade-fast");
    m_seekHalves.pack_start(m_rewindIndicator, true, false);
    m_seekHalves.pack_start(m_forwardIndicator, true, false);
    m_seekZones.add(m_seekHalves);
    m_tapGesture = Gtk::GestureMultiPress::create(m_seekZones);
    m_tapGesture->signal_pressed().connect([this](int presses, double x, double) {
        // The count goes on rising in a quick series, so a third fast press arrives as 3 and does
        // not repeat the double tap.
        if (presses == 2) {
            _handleDoubleTap(x);
        }
    });
    m_longPressGesture = Gtk::GestureLongPress::create(m_seekZones);
    m_longPressGesture->signal_pressed().connect([this](double x, double) {
        // A live entry ignores the long press. Otherwise the half under the pointer picks the
        // direction flag: at a width of 1280, x = 639 passes true and x = 640 passes false.
        if (!isLive()) {
            _startHoldSeek(x < width() / 2.0);
        }
    });
    // The gesture also ends after a press that started no seek, such as one on a live entry, so
    // _stopHoldSeek runs without a matching start too.
    m_longPressGesture->signal_end().connect([this](GdkEventSequence*) { _stopHoldSeek(); });
    m_overlay.add_overlay(m_seekZones);

    buildControlsBar();
    buildOverlayLayer();

    place(m_volumeBar, Gtk::ALIGN_END, Gtk::ALIGN_CENTER, {0, 0, 90, 0});
    addPassThrough(m_overlay, m_volumeBar);
    buildZapLayers();

    // The way out shows with the overlays and lies above the panels, so an open panel never
    // hides it.
    place(m_back, Gtk::ALIGN_START, Gtk::ALIGN_START, {20, 20, 0, 0});
    m_back.setAction([this] { closePlayerScreen(); });
    m_back.get_accessible()->set_name(base::t("back"));
    widgets::addPlayerStyle(m_back, "valdora-player-fade");
    addPassThrough(m_overlay, m_back);
    placeBottomLayers();
}

// Called once at the end of buildLayers and again whenever the controls bar appears or goes.
// Margins are set from the constants each time, not added to the old values, so repeated calls do
// not pile up. With a bar 64 px high the subtitle sits at 88, the strip at 68 and the guide box at
// 152.
void FullscreenPlayerScreen::placeBottomLayers() {
    // While the controls bar shows along the bottom edge, what lies there sits above it.
    const int lift = m_controlsBar->barShown() ? m_controlsBar->get_allocated_height() : 0;
    m_subtitle.set_margin_bottom(kSubtitleGap + lift);
    m_strip->set_margin_bottom(kStripBottomGap + lift);
    m_guideBox.set_margin_bottom(kGuideBoxBottom + lift);
}

void FullscreenPlayerScreen::buildControlsBar() {
    m_controlsBar = std::make_unique<PlayerControlsBar>();
    // The callbacks hold a plain reference to the object behind m_playerActions, so that object
    // must not be swapped for another while the bar's buttons can be used.
    PlayerActions& actions = *m_playerActions;
    // The callbacks are matched by position: seek, speed, subtitles, audio, toggle full screen,
    // leave full screen. Several have the same signature, so a wrong order would still compile.
    m_controlsBar->setActions({
        [this](double seconds) { m_controller->seekTo(seconds); },
        // Only movies and episodes show the rate button.
        [this] { m_special->_cycleForwardSpeed(); },
        [&actions] { actions._showSubtitleMenu(); },
        [&actions] { actions._showAudioMenu().detach(); },
        [this] { m_controller->toggleOsFullScreen().detach(); },
        [this] { m_controller->leaveOsFullScreen().detach(); },
    });
    m_controlsBar->watchPointer(m_root);
    m_controlsBar->signalShown().connect([this](bool) { placeBottomLayers(); });
    m_overlay.add_overlay(*m_controlsBar);
    // The spinner is a child of the screen's overlay, not of the bar, and lets clicks through to
    // what lies below.
    addPassThrough(m_overlay, m_controlsBar->bufferingSpinner());
}

// Puts the top band and the guide box over an empty base in one nested overlay, so that a single
// fade on m_overlayLayer shows or hides them together.
void FullscreenPlayerScreen::buildOverlayLayer() {
    m_overlayLayer.add(m_overlayBase);
    widgets::addPlayerStyle(m_overlayLayer, "valdora-player-fade");

    // One band holds the info bar and the action row side by side: a row wider than the room
    // the info bar leaves it narrows the info bar, never lies over its clock.
    place(m_topBand, Gtk::ALIGN_FILL, Gtk::ALIGN_START, {kInfoBarStart, kTopGap, kActionRowEnd, 0});
    m_infoBar.set_valign(Gtk::ALIGN_START);
    m_infoBar.set_spacing(10);
    m_infoBar.set_margin_end(kInfoBarToRow);
    m_logo.set_valign(Gtk::ALIGN_CENTER);
    // A logo that fails to load gives its room back to the name. showEntry applies the same test
    // when the entry changes, and the two have to agree.
    m_logo.signalStateChanged().connect([this](engine::NetImage::State state) {
        m_logo.set_visible(state != engine::NetImage::State::Failed && !m_logo.url().empty());
    });
    m_name.set_ellipsize(Pango::ELLIPSIZE_END);
    m_name.set_single_line_mode(true);
    m_name.set_xalign(0);
    widgets::addPlayerStyle(m_name, "valdora-player-name");
    widgets::addPlayerStyle(m_clock, "valdora-player-clock");
    m_infoBar.pack_start(m_logo, false, false);
    // The name alone expands, and it is cut with an ellipsis, so a long name gives way while the
    // logo and the clock keep their width.
    m_infoBar.pack_start(m_name, true, true);
    m_infoBar.pack_start(m_clock, false, false);

    // A minimum of 380 - 50 - 12 = 318 px. Together with the row's 50 px end margin and the 12 px
    // gap, the info bar ends 380 px from the right edge; a wider row makes this area grow and the
    // info bar shrink.
    m_actionArea.set_size_request(kInfoBarEnd - kActionRowEnd - kInfoBarToRow, -1);
    m_actionRow.set_halign(Gtk::ALIGN_END);
    m_actionRow.set_valign(Gtk::ALIGN_START);
    m_actionRow.set_spacing(8);
    m_actionArea.pack_end(m_actionRow, false, false);
    m_topBand.pack_start(m_infoBar, true, true);
    m_topBand.pack_end(m_actionArea, false, false);
    m_resolution.set_valign(Gtk::ALIGN_CENTER);
    widgets::addPlayerStyle(m_resolution, "valdora-player-badge");
    m_actionRow.pack_start(m_resolution, false, false);
    m_actionRow.pack_start(m_playerActions->sleepBadge(), false, false);
    // The order here is the order on screen, after the resolution badge and the sleep badge.
    const std::pair<Action, engine::MaterialGlyph> buttons[] = {
        {Action::Sleep, kBedtime},     {Action::Favourite, kFavouriteBorder},
        {Action::StartChannel, kHome}, {Action::Subtitle, kSubtitles},
        {Action::Audio, kAudio},       {Action::Speed, kSpeed},
        {Action::Fit, kFitScreen},     {Action::Download, kDownload},
    };
    for (const auto& [action, glyph] : buttons) {
        auto button = std::make_unique<widgets::PlayerActionButton>(
            glyph, action == Action::Download ? amber() : grey());
        if (action == Action::Download) {
            button->get_accessible()->set_name(base::t("download_vod"));
        }
        m_actionRow.pack_start(*button, false, false);
        // The map owns the button and the row merely shows it, so removing a map entry would also
        // take the button off the screen.
        m_actions[action] = std::move(button);
    }
    // Steps from Contain to Cover to Fill and back to Contain. The new value has to be set first,
    // since showActionRow picks the icon from it and showVideoFrame sends it to the player.
    m_actions[Action::Fit]->setAction([this] {
        m_videoFit = m_videoFit == media::VideoFit::Contain
                         ? media::VideoFit::Cover
                         : (m_videoFit == media::VideoFit::Cover ? media::VideoFit::Fill
                                                                 : media::VideoFit::Contain);
        showActionRow();
        showVideoFrame();
    });
    m_actions[Action::Download]->setAction([this] { downloadEntry().detach(); });
    PlayerActions& actions = *m_playerActions;
    m_actions[Action::Sleep]->setAction([&actions] { actions._showSleepMenu(); });
    m_actions[Action::Favourite]->setAction([&actions] { actions._toggleFavorite(); });
    m_actions[Action::StartChannel]->setAction([&actions] { actions._toggleStartChannel(); });
    m_actions[Action::Subtitle]->setAction([&actions] { actions._showSubtitleMenu(); });
    m_actions[Action::Audio]->setAction([&actions] { actions._showAudioMenu().detach(); });
    m_actions[Action::Speed]->setAction([&actions] { actions._showSpeedMenu(); });
    addPassThrough(m_overlayLayer, m_topBand);

    // The box keeps 16 px from the edges of its band.
    place(m_guideBox, Gtk::ALIGN_FILL, Gtk::ALIGN_END, {16, 0, 80 + 16, kGuideBoxBottom});
    addPassThrough(m_overlayLayer, m_guideBox);

    addPassThrough(m_overlay, m_overlayLayer);
}

// Brings the layer and the back button in line with m_showOverlays. Callers set the flag first;
// changing it alone alters nothing on screen.
void FullscreenPlayerScreen::showOverlayLayer() {
    widgets::fadeTo(m_overlayLayer, m_showOverlays);
    widgets::fadeTo(m_back, m_showOverlays);
}

// Sets which buttons fit the current entry and how they look. Sleep, Favourite and Fit are not
// hidden here for either kind; a live entry gains StartChannel and loses Subtitle, Audio, Speed
// and Download.
void FullscreenPlayerScreen::showActionRow() {
    const catalogue::ChannelRecord& entry = m_controller->currentEntry();
    const bool live = isLive();
    m_actions[Action::StartChannel]->set_visible(live);
    m_actions[Action::Subtitle]->set_visible(!live);
    m_actions[Action::Audio]->set_visible(!live);
    m_actions[Action::Speed]->set_visible(!live);
    // A film that is already on disk, or that is itself listed under the downloads category, does
    // not offer the download again.
    m_actions[Action::Download]->set_visible(
        !live && entry.get(Field::Category) != kDownloadsCategory && !m_controller->isDownloaded());
    switch (m_videoFit) {
        case media::VideoFit::Contain:
            m_actions[Action::Fit]->setLook(kFitScreen, grey());
            break;
        case media::VideoFit::Cover:
            m_actions[Action::Fit]->setLook(kCrop, amber());
            break;
        case media::VideoFit::Fill:
            m_actions[Action::Fit]->setLook(kAspectRatio, amber());
            break;
    }
    m_playerActions->showLooks();
}

// For a live entry the box's own update decides whether there is something to show; other entries
// hide it without asking the guide. Runs on a change of entry and again when guide data has
// loaded, as that may come later.
void FullscreenPlayerScreen::showGuideBox() {
    bool shown = false;
    if (isLive()) {
        std::string channelId(m_controller->currentEntry().get(Field::TvgId));
        shown = m_guideBox.update(guide::EpgService::instance(), channelId, platform::wallNow());
    }
    m_guideBox.set_visible(shown);
}

// With no player, or with a height that yields no label, the badge is hidden instead of standing
// empty in the row.
void FullscreenPlayerScreen::showResolution() {
    widgets::MpvPlayer* player = mpvPlayer();
    std::string label =
        player ? media::resolutionLabel(player->state().videoHeight) : std::string();
    m_resolution.set_text(label);
    m_resolution.set_visible(!label.empty());
}

// Ends in one of three ways: the label is hidden when there is no text, left alone when nothing
// changed, or given new text and size. An error or a missing picture counts as no text, even if
// the player still holds some.
void FullscreenPlayerScreen::showSubtitles() {
    widgets::MpvPlayer* player = mpvPlayer();
    std::string text;
    if (player && m_controller->hasVideo() && !m_controller->hasError()) {
        text = media::subtitleText(player->state().subText, player->state().secondarySubText);
    }
    if (text.empty()) {
        m_subtitle.hide();
        return;
    }
    double size = media::subtitleFontSize(width(), height());
    // Also run from size allocation: an unchanged label must not ask for a new layout.
    if (m_subtitle.get_visible() && text == m_subtitle.get_text() && size == m_subtitleSize) {
        return;
    }
    m_subtitleSize = size;
    // Pango counts in 1024ths and the absolute form takes pixels, not points: a size of 32.5
    // becomes 33280. The list takes over the inserted attributes and the label keeps its own
    // reference to the list, so the one held here is released afterwards.
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes,
                           pango_attr_size_new_absolute(static_cast<int>(size * PANGO_SCALE)));
    pango_attr_list_insert(attributes, pango_attr_line_height_new(1.4));
    gtk_label_set_attributes(m_subtitle.gobj(), attributes);
    pango_attr_list_unref(attributes);
    // Plain text: subtitles come from the stream and are never read as markup.
    m_subtitle.set_text(text);
    m_subtitle.show();
}

// Sends the picture's fit and zoom to the player as properties. They depend on both the video's
// size and the screen's, so it runs after a resize, a change of video parameters, a change of fit
// and a change of player.
void FullscreenPlayerScreen::showVideoFrame() {
    widgets::MpvPlayer* player = mpvPlayer();
    if (!player || !m_controller->hasVideo()) {
        return;
    }
    for (const auto& [name, value] :
         media::videoFrameProperties(m_videoFit, m_zoom, player->state().videoWidth,
                                     player->state().videoHeight, width(), height())) {
        player->setProperty(name, value);
    }
}

void FullscreenPlayerScreen::showVolumeBar() {
    // The bar is updated even while hidden, so it already has the right level and size when it
    // appears.
    m_volumeBar.update(m_controller->volume(), height());
    m_volumeBar.set_visible(m_showVolumeOverlay);
}

// Both indicators get the same number of seconds; the two flags decide which of them fades in.
void FullscreenPlayerScreen::showSeekIndicators() {
    m_rewindIndicator.setSeconds(m_seekIndicatorSeconds);
    m_forwardIndicator.setSeconds(m_seekIndicatorSeconds);
    widgets::fadeTo(m_rewindIndicator, m_showRewindIndicator);
    widgets::fadeTo(m_forwardIndicator, m_showForwardIndicator);
}

// Shows the overlays and restarts the countdown. A call while they are already shown keeps them up
// for another full period; it does not hide them.
void FullscreenPlayerScreen::_toggleOverlays() {
    m_showOverlays = true;
    _startOverlayTimer();
    showOverlayLayer();
}

void FullscreenPlayerScreen::_startOverlayTimer() {
    // Ends the running countdown first, or an earlier one would hide the overlays too soon.
    m_overlayTimer.disconnect();
    m_overlayTimer = Glib::signal_timeout().connect(
        [this] {
            // Checked when the time is up, not at the start. If a panel is open or the focus is in
            // the overlays, they stay, and the timer does not try again by itself: they remain
            // until something starts it anew.
            if (shown() && !m_panel.isOpen() && !focusInOverlays()) {
                m_showOverlays = false;
                m_panel.overlaysHidden();
                showOverlayLayer();
            }
            return false;
        },
        kOverlayHideMs);
}

// Leaves the overlays as they are; if shown, they stay up until the timer is started again and
// runs out.
void FullscreenPlayerScreen::cancelOverlayTimer() {
    m_overlayTimer.disconnect();
}

// Clears what belonged to the previous entry and shows the overlays with no countdown, so they
// stay during the opening until startOverlayTimer or _toggleOverlays is called.
void FullscreenPlayerScreen::entryOpening() {
    m_playerActions->resetForEntry();
    m_special->reset();
    m_overlayTimer.disconnect();
    m_showOverlays = true;
    showOverlayLayer();
}

// Starts the same countdown as _toggleOverlays but does not make hidden overlays visible.
void FullscreenPlayerScreen::startOverlayTimer() {
    _startOverlayTimer();
}

}  // namespace valdora::player
