#include "app/player/ui/fullscreen_player_screen.h"

#include <gdk/gdk.h>

#include <coroutine>
#include <stdexcept>
#include <utility>

#include "app/core/app_info.h"
#include "app/core/localisation.h"
#include "app/core/ui/app_host.h"
#include "app/guide/epg_service.h"
#include "app/library/download_engine.h"
#include "app/library/ui/download_dialogs.h"
#include "app/player/playback_options.h"
#include "app/player/ui/controls_bar.h"
#include "app/player/ui/mpv_player.h"
#include "app/player/ui/player_actions.h"
#include "engine/frame_wait.h"
#include "engine/material_icon.h"
#include "engine/plugin_services.h"
#include "platform/clock.h"

namespace valdora::player {

namespace {

using catalogue::Field;

// The switch to full screen after the first frame runs ahead of redraws: a picture that keeps
// repainting (a spinner, a video on a slow machine) never leaves the loop idle, and a default
// idle would wait behind it for as long as it repaints.
constexpr int kBeforeRedraw = Glib::PRIORITY_HIGH_IDLE;

constexpr engine::MaterialGlyph kErrorGlyph{"error", 0xE000};
constexpr engine::MaterialGlyph kBedtime{"bedtime", 0xEF44};
constexpr engine::MaterialGlyph kFavouriteBorder{"favorite_border", 0xE87E};
constexpr engine::MaterialGlyph kHome{"home", 0xE88A};
constexpr engine::MaterialGlyph kSubtitles{"subtitles", 0xE048};
constexpr engine::MaterialGlyph kAudio{"audiotrack", 0xE3A1};
constexpr engine::MaterialGlyph kSpeed{"speed", 0xE9E4};
constexpr engine::MaterialGlyph kFitScreen{"fit_screen", 0xEA10};
constexpr engine::MaterialGlyph kCrop{"crop", 0xE3BE};
constexpr engine::MaterialGlyph kAspectRatio{"aspect_ratio", 0xE85B};
constexpr engine::MaterialGlyph kDownload{"download", 0xF090};

constexpr unsigned kOverlayHideMs = 3000;
constexpr unsigned kVolumeHideMs = 2000;
constexpr unsigned kDoubleTapIndicatorMs = 800;
constexpr unsigned kHoldIndicatorMs = 500;
constexpr unsigned kHoldTickMs = 400;
constexpr int kSeekZoneBottomGap = 80;
constexpr int kSubtitleGap = 24;
// The top band: the info bar starts this far from the left edge and ends at least kInfoBarEnd
// from the right one, beside the action row, which ends kActionRowEnd from it.
constexpr int kStripBottomGap = 4;
constexpr int kGuideBoxBottom = 72 + 16;
constexpr int kTopGap = 16;
constexpr int kInfoBarStart = 72;
constexpr int kInfoBarEnd = 380;
constexpr int kActionRowEnd = 50;
constexpr int kInfoBarToRow = 12;
constexpr const char* kDownloadsCategory = "Downloads";

const Gdk::RGBA& grey() {
    static const Gdk::RGBA color("#9E9E9E");
    return color;
}

const Gdk::RGBA& amber() {
    static const Gdk::RGBA color("#FFC107");
    return color;
}

std::vector<std::pair<std::string, std::string>>& extraPlayerOptions() {
    static std::vector<std::pair<std::string, std::string>> options;
    return options;
}

std::shared_ptr<engine::WindowManager> windowManager() {
    auto manager = core::plugin<engine::WindowManager>(engine::kWindowManagerPlugin);
    if (!manager) {
        throw std::runtime_error("pencere denetimi yok");
    }
    return manager;
}

// The window calls do not touch the screen, which may be gone before they complete.
platform::Task<bool> queryFullScreen() {
    auto manager = windowManager();
    co_return co_await manager->isFullScreen();
}

platform::Task<void> switchFullScreen(bool fullScreen) {
    auto manager = windowManager();
    co_await manager->setFullScreen(fullScreen);
}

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
    overlay.add_overlay(child);
    overlay.set_overlay_pass_through(child, true);
}

}  // namespace

void FullscreenPlayerScreen::setExtraPlayerOptions(
    std::vector<std::pair<std::string, std::string>> options) {
    extraPlayerOptions() = std::move(options);
}

FullscreenPlayerScreen::FullscreenPlayerScreen(
    std::vector<catalogue::ChannelRecord> channels, int initialIndex,
    std::optional<std::chrono::milliseconds> startPosition,
    std::optional<CategoryChannels> categoryChannels)
    : m_categoryChannels(std::move(categoryChannels)),
      m_controller(std::make_unique<PlaybackController>(static_cast<PlaybackEnvironment&>(*this),
                                                        std::move(channels), initialIndex,
                                                        startPosition)),
      m_back(engine::kArrowBack, Gdk::RGBA("#FFFFFF")) {
    addPlayerStyle(*this, "valdora-player");
    m_videoBox.set_hexpand(true);
    m_videoBox.set_vexpand(true);

    m_spinner.set_size_request(48, 48);
    m_spinner.set_halign(Gtk::ALIGN_CENTER);
    m_spinner.set_valign(Gtk::ALIGN_CENTER);
    m_spinner.set_hexpand(true);
    m_spinner.set_vexpand(true);
    addPlayerStyle(m_spinner, "valdora-player-spinner");
    m_spinnerBox.pack_start(m_spinner, true, true);

    auto* icon = Gtk::manage(new engine::MaterialIcon(kErrorGlyph, 56));
    icon->setColor(Gdk::RGBA("#EF4444"));
    icon->set_halign(Gtk::ALIGN_CENTER);
    m_errorTitle.set_justify(Gtk::JUSTIFY_CENTER);
    m_errorTitle.set_line_wrap(true);
    addPlayerStyle(m_errorTitle, "valdora-player-error-title");
    m_errorDetail.set_justify(Gtk::JUSTIFY_CENTER);
    m_errorDetail.set_line_wrap(true);
    m_errorDetail.set_lines(4);
    m_errorDetail.set_ellipsize(Pango::ELLIPSIZE_END);
    m_errorDetail.set_max_width_chars(60);
    addPlayerStyle(m_errorDetail, "valdora-player-error-detail");
    m_tryAgain.set_halign(Gtk::ALIGN_CENTER);
    m_tryAgain.signal_clicked().connect([this] { m_controller->tryAgain(); });
    m_errorView.set_spacing(12);
    m_errorView.set_halign(Gtk::ALIGN_CENTER);
    m_errorView.set_valign(Gtk::ALIGN_CENTER);
    m_errorView.pack_start(*icon, false, false);
    m_errorView.pack_start(m_errorTitle, false, false);
    m_errorView.pack_start(m_errorDetail, false, false);
    m_errorView.pack_start(m_tryAgain, false, false);

    m_pages.add(m_videoBox, "video");
    m_pages.add(m_spinnerBox, "spinner");
    m_pages.add(m_errorView, "error");
    m_pages.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    m_overlay.add(m_pages);
    m_overlay.set_hexpand(true);
    m_overlay.set_vexpand(true);
    m_playerActions = std::make_unique<PlayerActions>(*this);
    buildLayers();
    // A window of its own: every pointer event over the screen reaches it or a widget inside it,
    // so its capturing gestures see each one first.
    m_root.set_visible_window(true);
    m_root.add(m_overlay);
    pack_start(m_root, true, true);
    show_all();

    m_firstDraw = signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
            m_firstDraw.disconnect();
            // After the frame: the switch to full screen must not happen inside the paint.
            m_afterFirstDraw = Glib::signal_idle().connect(
                [this] {
                    m_controller->_enterOsFullScreenIfDesktop().detach();
                    return false;
                },
                kBeforeRedraw);
            return false;
        },
        true);
    m_guideLoaded = guide::EpgService::instance().loadedNotifier.listen([this](const bool&) {
        if (!m_disposed) {
            showGuideBox();
        }
    });
    rebuild();
}

FullscreenPlayerScreen::~FullscreenPlayerScreen() {
    m_windowKeys.disconnect();
    m_windowFocus.disconnect();
    m_firstDraw.disconnect();
    m_afterFirstDraw.disconnect();
    m_overlayTimer.disconnect();
    m_volumeOverlayTimer.disconnect();
    m_seekIndicatorTimer.disconnect();
    m_holdSeekTimer.disconnect();
    m_windowState.disconnect();
    m_playerProperties.disconnect();
    m_guideLoaded.disconnect();
    m_awake.reset();
    m_disposed = true;
    m_playerActions.reset();
    m_controlsBar.reset();
    m_controller->dispose();
    m_controller.reset();
}

void FullscreenPlayerScreen::buildLayers() {
    // Every press, move and release over the screen is seen here before the layers act on it.
    m_root.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                      Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
    m_pressGesture = Gtk::GestureMultiPress::create(m_root);
    m_pressGesture->set_button(0);
    m_pressGesture->set_propagation_phase(Gtk::PHASE_CAPTURE);
    m_pressGesture->signal_pressed().connect(
        [this](int, double x, double y) { handlePress(x, y); });
    m_dragGesture = Gtk::GestureDrag::create(m_root);
    m_dragGesture->set_button(0);
    m_dragGesture->set_propagation_phase(Gtk::PHASE_CAPTURE);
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
            double dy = 0;
            if (event->direction == GDK_SCROLL_SMOOTH) {
                dy = event->delta_y;
            } else if (event->direction == GDK_SCROLL_UP) {
                dy = -1;
            } else if (event->direction == GDK_SCROLL_DOWN) {
                dy = 1;
            }
            double x = event->x;
            double y = event->y;
            auto window = m_root.get_window();
            if (window && event->window != window->gobj()) {
                // Delivered to a window inside the screen: place it from the root position.
                int originX = 0;
                int originY = 0;
                window->get_origin(originX, originY);
                x = event->x_root - originX;
                y = event->y_root - originY;
            }
            handleScroll(x, y, dy);
            return false;
        },
        false);
    m_root.signal_size_allocate().connect([this](Gtk::Allocation&) {
        showVideoFrame();
        showSubtitles();
        showVolumeBar();
    });

    place(m_subtitle, Gtk::ALIGN_CENTER, Gtk::ALIGN_END, {16, 0, 16, kSubtitleGap});
    m_subtitle.set_justify(Gtk::JUSTIFY_CENTER);
    m_subtitle.set_line_wrap(true);
    addPlayerStyle(m_subtitle, "valdora-player-subtitle");
    addPassThrough(m_overlay, m_subtitle);

    m_seekZones.set_visible_window(false);
    m_seekZones.set_margin_bottom(kSeekZoneBottomGap);
    m_seekHalves.set_homogeneous(true);
    addPlayerStyle(m_rewindIndicator, "valdora-player-fade-fast");
    addPlayerStyle(m_forwardIndicator, "valdora-player-fade-fast");
    m_seekHalves.pack_start(m_rewindIndicator, true, false);
    m_seekHalves.pack_start(m_forwardIndicator, true, false);
    m_seekZones.add(m_seekHalves);
    m_tapGesture = Gtk::GestureMultiPress::create(m_seekZones);
    m_tapGesture->signal_pressed().connect([this](int presses, double x, double) {
        if (presses == 2) {
            _handleDoubleTap(x);
        }
    });
    m_longPressGesture = Gtk::GestureLongPress::create(m_seekZones);
    m_longPressGesture->signal_pressed().connect([this](double x, double) {
        if (!isLive()) {
            _startHoldSeek(x < width() / 2.0);
        }
    });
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
    m_back.get_accessible()->set_name(core::t("back"));
    addPlayerStyle(m_back, "valdora-player-fade");
    addPassThrough(m_overlay, m_back);
    placeBottomLayers();
}

void FullscreenPlayerScreen::placeBottomLayers() {
    // While the controls bar shows along the bottom edge, what lies there sits above it.
    const int lift = m_controlsBar->barShown() ? m_controlsBar->get_allocated_height() : 0;
    m_subtitle.set_margin_bottom(kSubtitleGap + lift);
    m_strip->set_margin_bottom(kStripBottomGap + lift);
    m_guideBox.set_margin_bottom(kGuideBoxBottom + lift);
}

void FullscreenPlayerScreen::buildControlsBar() {
    m_controlsBar = std::make_unique<PlayerControlsBar>();
    PlayerActions& actions = *m_playerActions;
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
    addPassThrough(m_overlay, m_controlsBar->bufferingSpinner());
}

void FullscreenPlayerScreen::buildOverlayLayer() {
    m_overlayLayer.add(m_overlayBase);
    addPlayerStyle(m_overlayLayer, "valdora-player-fade");

    // One band holds the info bar and the action row side by side: a row wider than the room
    // the info bar leaves it narrows the info bar, never lies over its clock.
    place(m_topBand, Gtk::ALIGN_FILL, Gtk::ALIGN_START,
          {kInfoBarStart, kTopGap, kActionRowEnd, 0});
    m_infoBar.set_valign(Gtk::ALIGN_START);
    m_infoBar.set_spacing(10);
    m_infoBar.set_margin_end(kInfoBarToRow);
    m_logo.set_valign(Gtk::ALIGN_CENTER);
    m_logo.signalStateChanged().connect([this](engine::NetImage::State state) {
        m_logo.set_visible(state != engine::NetImage::State::Failed && !m_logo.url().empty());
    });
    m_name.set_ellipsize(Pango::ELLIPSIZE_END);
    m_name.set_single_line_mode(true);
    m_name.set_xalign(0);
    addPlayerStyle(m_name, "valdora-player-name");
    addPlayerStyle(m_clock, "valdora-player-clock");
    m_infoBar.pack_start(m_logo, false, false);
    m_infoBar.pack_start(m_name, true, true);
    m_infoBar.pack_start(m_clock, false, false);

    m_actionArea.set_size_request(kInfoBarEnd - kActionRowEnd - kInfoBarToRow, -1);
    m_actionRow.set_halign(Gtk::ALIGN_END);
    m_actionRow.set_valign(Gtk::ALIGN_START);
    m_actionRow.set_spacing(8);
    m_actionArea.pack_end(m_actionRow, false, false);
    m_topBand.pack_start(m_infoBar, true, true);
    m_topBand.pack_end(m_actionArea, false, false);
    m_resolution.set_valign(Gtk::ALIGN_CENTER);
    addPlayerStyle(m_resolution, "valdora-player-badge");
    m_actionRow.pack_start(m_resolution, false, false);
    m_actionRow.pack_start(m_playerActions->sleepBadge(), false, false);
    const std::pair<Action, engine::MaterialGlyph> buttons[] = {
        {Action::Sleep, kBedtime},     {Action::Favourite, kFavouriteBorder},
        {Action::StartChannel, kHome}, {Action::Subtitle, kSubtitles},
        {Action::Audio, kAudio},       {Action::Speed, kSpeed},
        {Action::Fit, kFitScreen},     {Action::Download, kDownload},
    };
    for (const auto& [action, glyph] : buttons) {
        auto button = std::make_unique<PlayerActionButton>(
            glyph, action == Action::Download ? amber() : grey());
        if (action == Action::Download) {
            button->get_accessible()->set_name(core::t("download_vod"));
        }
        m_actionRow.pack_start(*button, false, false);
        m_actions[action] = std::move(button);
    }
    m_actions[Action::Fit]->setAction([this] {
        m_videoFit = m_videoFit == VideoFit::Contain
                         ? VideoFit::Cover
                         : (m_videoFit == VideoFit::Cover ? VideoFit::Fill : VideoFit::Contain);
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

void FullscreenPlayerScreen::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
    engine::Screen::on_hierarchy_changed(previousToplevel);
    Gtk::Widget* toplevel = get_toplevel();
    m_windowState.disconnect();
    m_windowKeys.disconnect();
    m_windowFocus.disconnect();
    if (auto* window = dynamic_cast<Gtk::Window*>(toplevel)) {
        connectWindowKeys(*window);
        // The application going to the background pauses the picture; nothing resumes it.
        m_windowState = window->signal_window_state_event().connect([this](GdkEventWindowState* e) {
            if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
                (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED)) {
                if (auto* player = m_controller->player()) {
                    player->setProperty("pause", "yes");
                }
            }
            return false;
        });
    }
    // The first opening waits until the screen sits in a window: the video view is realised
    // there before the file loads.
    if (!m_started && navigator() && toplevel && toplevel->get_is_toplevel()) {
        m_started = true;
        // After the first frame, once the whole subtree has been anchored in the window. A
        // low-priority idle would starve while something redraws every frame (a spinner).
        [](FullscreenPlayerScreen* self, platform::Lifetime::Watch watch) -> platform::Task<void> {
            co_await engine::afterNextFrame(*self);
            if (watch.alive() && !self->m_disposed) {
                self->takeKeyboardFocus();
                self->m_controller->_init();
                self->m_playerActions->_loadFavorites();
                self->m_playerActions->_loadStartChannel();
            }
        }(this, watch())
                                                                                 .detach();
    }
}

engine::Navigator* FullscreenPlayerScreen::navigator() const {
    return dynamic_cast<engine::Navigator*>(const_cast<Gtk::Container*>(get_parent()));
}

MpvPlayer* FullscreenPlayerScreen::mpvPlayer() const {
    return m_controller ? dynamic_cast<MpvPlayer*>(m_controller->player()) : nullptr;
}

bool FullscreenPlayerScreen::isLive() const {
    return m_controller->currentEntry().get(Field::Type) == "Live";
}

int FullscreenPlayerScreen::width() const {
    return m_root.get_allocated_width();
}

int FullscreenPlayerScreen::height() const {
    return m_root.get_allocated_height();
}

engine::BackAnswer FullscreenPlayerScreen::onBack() {
    closePlayerScreen();
    return engine::BackAnswer::Stay;
}

void FullscreenPlayerScreen::closePlayerScreen() {
    m_controller->_closePlayerScreen().detach();
}

std::string FullscreenPlayerScreen::shownPage() const {
    return const_cast<Gtk::Stack&>(m_pages).get_visible_child_name();
}

std::string FullscreenPlayerScreen::subtitleShown() const {
    return m_subtitle.get_visible() ? std::string(m_subtitle.get_text()) : std::string();
}

bool FullscreenPlayerScreen::guideBoxShown() const {
    return m_guideBox.get_visible();
}

PlayerActionButton& FullscreenPlayerScreen::actionButton(Action action) {
    return *m_actions.at(action);
}

bool FullscreenPlayerScreen::actionShown(Action action) const {
    return m_actions.at(action)->get_visible();
}

void FullscreenPlayerScreen::placeVideo() {
    auto* player = mpvPlayer();
    Gtk::Widget* view = player ? player->videoView() : nullptr;
    for (Gtk::Widget* child : m_videoBox.get_children()) {
        if (child != view) {
            m_videoBox.remove(*child);
        }
    }
    if (view && view->get_parent() != &m_videoBox) {
        view->set_hexpand(true);
        view->set_vexpand(true);
        m_videoBox.pack_start(*view, true, true);
        view->show();
    }
    // libmpv's video output needs the render context, made when the view is realised, before
    // a file is loaded.
    if (view && !view->get_realized() && get_toplevel() && get_toplevel()->get_realized()) {
        gtk_widget_realize(view->gobj());
    }
}

void FullscreenPlayerScreen::followPlayer() {
    MpvPlayer* player = mpvPlayer();
    if (player == m_followed && (m_playerProperties.connected() || !player)) {
        return;
    }
    m_playerProperties.disconnect();
    m_followed = player;
    m_controlsBar->follow(player);
    if (player) {
        m_playerProperties = player->signalPropertyChanged().connect(
            [this](const std::string& name) { onPlayerProperty(name); });
    }
    showResolution();
    showSubtitles();
    showVideoFrame();
    keepAwake();
}

void FullscreenPlayerScreen::onPlayerProperty(const std::string& name) {
    if (name == "video-params") {
        showResolution();
        showVideoFrame();
    } else if (name == "sub-text" || name == "secondary-sub-text") {
        showSubtitles();
    } else if (name == "pause" || name == "idle-active") {
        keepAwake();
    }
}

void FullscreenPlayerScreen::rebuild() {
    if (!m_controller) {
        return;
    }
    m_errorTitle.set_text(core::t("connection_error"));
    m_tryAgain.set_label(core::t("try_again"));
    const PlaybackController& state = *m_controller;
    if (state.hasError()) {
        std::string detail = errorDetailText(state.errorMessage());
        m_errorDetail.set_text(detail);
        m_errorDetail.set_visible(!detail.empty());
        m_spinner.stop();
        m_pages.set_visible_child("error");
    } else if (!state.hasVideo()) {
        m_spinner.start();
        m_pages.set_visible_child("spinner");
    } else {
        m_spinner.stop();
        m_pages.set_visible_child("video");
    }
    placeVideo();
    followPlayer();
    m_controlsBar->setEntryType(m_controller->currentEntry().get(Field::Type));
    m_seekZones.set_visible(state.hasVideo() && !state.hasError());

    const catalogue::ChannelRecord& entry = state.currentEntry();
    m_name.set_text(std::string(entry.get(Field::Name)));
    std::string logo(entry.get(Field::Logo));
    if (logo != m_logo.url()) {
        m_logo.setUrl(logo, std::string(core::kPlainUserAgent));
    }
    m_logo.set_visible(!logo.empty() && m_logo.state() != engine::NetImage::State::Failed);

    showActionRow();
    showGuideBox();
    showResolution();
    showSubtitles();
    showOverlayLayer();
    showVolumeBar();
    showSeekIndicators();
    showZapLayers();
}

void FullscreenPlayerScreen::showOverlayLayer() {
    fadeTo(m_overlayLayer, m_showOverlays);
    fadeTo(m_back, m_showOverlays);
}

void FullscreenPlayerScreen::showActionRow() {
    const catalogue::ChannelRecord& entry = m_controller->currentEntry();
    const bool live = isLive();
    m_actions[Action::StartChannel]->set_visible(live);
    m_actions[Action::Subtitle]->set_visible(!live);
    m_actions[Action::Audio]->set_visible(!live);
    m_actions[Action::Speed]->set_visible(!live);
    m_actions[Action::Download]->set_visible(
        !live && entry.get(Field::Category) != kDownloadsCategory && !m_controller->isDownloaded());
    switch (m_videoFit) {
        case VideoFit::Contain:
            m_actions[Action::Fit]->setLook(kFitScreen, grey());
            break;
        case VideoFit::Cover:
            m_actions[Action::Fit]->setLook(kCrop, amber());
            break;
        case VideoFit::Fill:
            m_actions[Action::Fit]->setLook(kAspectRatio, amber());
            break;
    }
    m_playerActions->showLooks();
}

void FullscreenPlayerScreen::showGuideBox() {
    bool shown = false;
    if (isLive()) {
        std::string channelId(m_controller->currentEntry().get(Field::TvgId));
        shown = m_guideBox.update(guide::EpgService::instance(), channelId,
                                  platform::wallNow());
    }
    m_guideBox.set_visible(shown);
}

void FullscreenPlayerScreen::showResolution() {
    MpvPlayer* player = mpvPlayer();
    std::string label = player ? resolutionLabel(player->state().videoHeight) : std::string();
    m_resolution.set_text(label);
    m_resolution.set_visible(!label.empty());
}

void FullscreenPlayerScreen::showSubtitles() {
    MpvPlayer* player = mpvPlayer();
    std::string text;
    if (player && m_controller->hasVideo() && !m_controller->hasError()) {
        text = subtitleText(player->state().subText, player->state().secondarySubText);
    }
    if (text.empty()) {
        m_subtitle.hide();
        return;
    }
    double size = subtitleFontSize(width(), height());
    // Also run from size allocation: an unchanged label must not ask for a new layout.
    if (m_subtitle.get_visible() && text == m_subtitle.get_text() && size == m_subtitleSize) {
        return;
    }
    m_subtitleSize = size;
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

void FullscreenPlayerScreen::showVideoFrame() {
    MpvPlayer* player = mpvPlayer();
    if (!player || !m_controller->hasVideo()) {
        return;
    }
    for (const auto& [name, value] :
         videoFrameProperties(m_videoFit, m_zoom, player->state().videoWidth,
                              player->state().videoHeight, width(), height())) {
        player->setProperty(name, value);
    }
}

void FullscreenPlayerScreen::showVolumeBar() {
    m_volumeBar.update(m_controller->volume(), height());
    m_volumeBar.set_visible(m_showVolumeOverlay);
}

void FullscreenPlayerScreen::showSeekIndicators() {
    m_rewindIndicator.setSeconds(m_seekIndicatorSeconds);
    m_forwardIndicator.setSeconds(m_seekIndicatorSeconds);
    fadeTo(m_rewindIndicator, m_showRewindIndicator);
    fadeTo(m_forwardIndicator, m_showForwardIndicator);
}

void FullscreenPlayerScreen::keepAwake() {
    MpvPlayer* player = mpvPlayer();
    bool playing = player && player->state().playing && !player->state().idle && !m_disposed;
    if (playing && !m_awake) {
        m_awake = std::make_unique<engine::ScreenAwake>("Playing video");
    } else if (!playing) {
        m_awake.reset();
    }
}

void FullscreenPlayerScreen::_toggleOverlays() {
    m_showOverlays = true;
    _startOverlayTimer();
    showOverlayLayer();
}

void FullscreenPlayerScreen::_startOverlayTimer() {
    m_overlayTimer.disconnect();
    m_overlayTimer = Glib::signal_timeout().connect(
        [this] {
            if (shown() && !m_categoryPanelOpen && !focusInOverlays()) {
                m_showOverlays = false;
                m_panelCategory.reset();
                showOverlayLayer();
            }
            return false;
        },
        kOverlayHideMs);
}

void FullscreenPlayerScreen::cancelOverlayTimer() {
    m_overlayTimer.disconnect();
}

void FullscreenPlayerScreen::entryOpening() {
    m_playerActions->resetForEntry();
    m_special->reset();
    m_overlayTimer.disconnect();
    m_showOverlays = true;
    showOverlayLayer();
}

void FullscreenPlayerScreen::startOverlayTimer() {
    _startOverlayTimer();
}

void FullscreenPlayerScreen::handlePress(double x, double y) {
    const double w = width();
    // A press on the shown controls bar is for its controls: it opens no panel at the left
    // edge and starts no volume drag at the right.
    const bool onBar = m_controlsBar->covers(m_root, x, y);
    m_volumeDragActive = !onBar && startsVolumeDrag(x, w);
    if (m_volumeDragActive) {
        m_volumeDragStartY = y;
        m_volumeDragStartVolume = m_controller->volume();
    }
    PressAction action = pressAction(x, w, m_categoryPanelOpen, m_panelCategory.has_value());
    if (onBar && action == PressAction::OpenCategoryPanel) {
        action = PressAction::ShowOverlays;
    }
    // Elsewhere over the picture a vertical drag steps the volume; the right part keeps its
    // own volume drag and the panels their lists.
    if (!onBar && !m_volumeDragActive &&
        (action == PressAction::ShowOverlays || action == PressAction::ClosePanelAndShowOverlays)) {
        PlaybackPlayer* player = m_controller->player();
        m_pictureDrag.start(x, y, player ? player->volume() : 100);
    } else {
        m_pictureDrag.stop();
    }
    switch (action) {
        case PressAction::PanelOwnsPress:
        case PressAction::ChannelListOwnsPress:
            break;
        case PressAction::OpenCategoryPanel:
            m_categoryPanelOpen = true;
            m_panelCategory.reset();
            m_showOverlays = true;
            m_overlayTimer.disconnect();
            showOverlayLayer();
            break;
        case PressAction::ClosePanelAndShowOverlays:
            m_categoryPanelOpen = false;
            m_panelCategory.reset();
            _toggleOverlays();
            break;
        case PressAction::ShowOverlays:
            _toggleOverlays();
            break;
    }
    showZapLayers();
}

void FullscreenPlayerScreen::handleMove(double x, double y) {
    if (m_pictureDrag.active()) {
        PlaybackPlayer* player = m_controller->player();
        if (auto volume = m_pictureDrag.update(x, y); volume && player) {
            player->setVolume(*volume);
        }
        return;
    }
    if (!m_volumeDragActive || !m_volumeDragStartY || !m_volumeDragStartVolume) {
        return;
    }
    auto volume = dragVolume(*m_volumeDragStartVolume, *m_volumeDragStartY, y, height());
    if (!volume) {
        return;
    }
    m_controller->setVolume(*volume);
    m_showVolumeOverlay = true;
    restartVolumeOverlayTimer();
    showVolumeBar();
}

void FullscreenPlayerScreen::handleRelease() {
    m_pictureDrag.stop();
    if (m_volumeDragActive) {
        m_controller->_saveVolume();
    }
    m_volumeDragActive = false;
}

void FullscreenPlayerScreen::handleScroll(double x, double y, double dy) {
    if (dy == 0) {
        return;
    }
    m_zoom = wheelZoom(m_zoom, dy, x, y, width(), height());
    showVideoFrame();
    if (auto* player = m_controller->player()) {
        player->setVolume(wheelVolume(player->volume(), dy));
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

void FullscreenPlayerScreen::setSeekIndicator(bool forward, int seconds) {
    m_seekIndicatorSeconds = seconds;
    m_showForwardIndicator = forward;
    m_showRewindIndicator = !forward;
    showSeekIndicators();
}

void FullscreenPlayerScreen::restartSeekIndicatorTimer(unsigned ms) {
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
    PlaybackPlayer* player = m_controller->player();
    if (!player) {
        return;
    }
    const double w = width();
    m_controller->seekTo(doubleTapTarget(x, w, player->position(), player->duration()));
    setSeekIndicator(x >= w / 2, kDoubleTapSeconds);
    restartSeekIndicatorTimer(kDoubleTapIndicatorMs);
}

void FullscreenPlayerScreen::_startHoldSeek(bool backward) {
    m_seekIndicatorTimer.disconnect();
    m_holdSeekTimer.disconnect();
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
    const int step = holdSeekStep(m_holdSeekTicks);
    if (PlaybackPlayer* player = m_controller->player()) {
        double position = player->position();
        m_controller->seekTo(m_holdBackward ? position - step : position + step);
    }
    setSeekIndicator(!m_holdBackward, step);
    return true;
}

void FullscreenPlayerScreen::_stopHoldSeek() {
    m_holdSeekTimer.disconnect();
    if (m_holdSeekTicks == 0) {
        return;
    }
    m_holdSeekTicks = 0;
    restartSeekIndicatorTimer(kHoldIndicatorMs);
}

platform::Task<void> FullscreenPlayerScreen::downloadEntry() {
    auto alive = watch();
    const catalogue::ChannelRecord entry = m_controller->currentEntry();
    std::string title(entry.find(Field::Name).value_or("video"));
    std::string type(entry.find(Field::Type).value_or("Movie"));
    std::string url(entry.get(Field::Url));
    co_await library::_downloadVodToDisk(library::downloadContextFor(*this), std::move(title),
                                         std::move(type), std::move(url));
    if (alive.alive() && !m_disposed) {
        m_controller->_checkIfDownloaded();
    }
}

std::shared_ptr<PlaybackPlayer> FullscreenPlayerScreen::createPlayer() {
    return MpvPlayer::createUninitialised(extraPlayerOptions());
}

platform::Task<void> FullscreenPlayerScreen::sleep(unsigned ms) {
    return [](unsigned delay) -> platform::Task<void> { co_await platform::sleepFor(delay); }(ms);
}

bool FullscreenPlayerScreen::shown() const {
    return !m_disposed && navigator() != nullptr;
}

void FullscreenPlayerScreen::changed() {
    if (!m_disposed) {
        rebuild();
    }
}

platform::Task<void> FullscreenPlayerScreen::waitFrame() {
    return engine::afterNextFrame(*this);
}

void FullscreenPlayerScreen::popScreen() {
    engine::Navigator* stack = navigator();
    if (stack && stack->top() == this) {
        stack->pop();
    }
}

platform::Task<bool> FullscreenPlayerScreen::isFullScreen() {
    return queryFullScreen();
}

platform::Task<void> FullscreenPlayerScreen::setFullScreen(bool fullScreen) {
    return switchFullScreen(fullScreen);
}

}  // namespace valdora::player
