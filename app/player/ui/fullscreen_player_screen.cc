// The full-screen player screen itself: its pages (video, spinner, error view), its lifetime in
// the window, the player it follows and what it gives its playback controller.
#include "app/player/ui/fullscreen_player_screen.h"

#include <gdk/gdk.h>

#include <coroutine>
#include <stdexcept>
#include <utility>

#include "app/base/app_info.h"
#include "app/base/localisation.h"
#include "app/guide/epg_service.h"
#include "app/media/download_engine.h"
#include "app/media/playback_options.h"
#include "app/player/ui/controls_bar.h"
#include "app/player/ui/player_actions.h"
#include "app/widgets/app_host.h"
#include "app/widgets/download_dialogs.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/mpv_player.h"
#include "engine/frame_wait.h"
#include "engine/material_icon.h"
#include "engine/plugin_services.h"
#include "engine/video_view_place.h"
#include "platform/clock.h"

namespace valdora::player {

namespace {

using catalogue::Field;

// The switch to full screen after the first frame runs ahead of redraws: a picture that keeps
// repainting (a spinner, a video on a slow machine) never leaves the loop idle, and a default
// idle would wait behind it for as long as it repaints.
constexpr int kBeforeRedraw = Glib::PRIORITY_HIGH_IDLE;

using namespace widgets::icons;

// One list for the whole program, created on first use and returned by reference so that
// setExtraPlayerOptions can replace it.
std::vector<std::pair<std::string, std::string>>& extraPlayerOptions() {
    static std::vector<std::pair<std::string, std::string>> options;
    return options;
}

// Throws instead of returning null, so callers can use the result without a test. Both callers are
// coroutines, so the failure arises inside their task.
std::shared_ptr<engine::WindowManager> windowManager() {
    auto manager = widgets::plugin<engine::WindowManager>(engine::kWindowManagerPlugin);
    if (!manager) {
        throw std::runtime_error("pencere denetimi yok");
    }
    return manager;
}

// The window calls do not touch the screen, which may be gone before they complete.
platform::Task<bool> queryFullScreen() {
    // The local shared pointer lives in the coroutine's frame and keeps the manager alive until
    // the answer arrives.
    auto manager = windowManager();
    co_return co_await manager->isFullScreen();
}

platform::Task<void> switchFullScreen(bool fullScreen) {
    auto manager = windowManager();
    co_await manager->setFullScreen(fullScreen);
}

}  // namespace

// Replaces the whole list. createPlayer reads it when it makes a player, so a player that already
// exists keeps the options it was made with.
void FullscreenPlayerScreen::setExtraPlayerOptions(
    std::vector<std::pair<std::string, std::string>> options) {
    extraPlayerOptions() = std::move(options);
}

// Builds the widgets and fills them, but opens nothing: the controller gets this screen as its
// environment here, and playback starts from on_hierarchy_changed once there is a window. The
// order at the end matters: PlayerActions, then the layers that bind to it, then rebuild, which
// needs both.
FullscreenPlayerScreen::FullscreenPlayerScreen(
    std::vector<catalogue::ChannelRecord> channels, int initialIndex,
    std::optional<std::chrono::milliseconds> startPosition,
    std::optional<CategoryChannels> categoryChannels)
    : m_panel(std::move(categoryChannels)),
      m_controller(std::make_unique<media::PlaybackController>(
          static_cast<media::PlaybackEnvironment&>(*this), std::move(channels), initialIndex,
          startPosition)),
      m_back(engine::kArrowBack, Gdk::RGBA("#FFFFFF")) {
    widgets::addPlayerStyle(*this, "valdora-player");
    m_videoBox.set_hexpand(true);
    m_videoBox.set_vexpand(true);

    m_spinner.set_size_request(48, 48);
    m_spinner.set_halign(Gtk::ALIGN_CENTER);
    m_spinner.set_valign(Gtk::ALIGN_CENTER);
    m_spinner.set_hexpand(true);
    m_spinner.set_vexpand(true);
    widgets::addPlayerStyle(m_spinner, "valdora-player-spinner");
    m_spinnerBox.pack_start(m_spinner, true, true);

    // A managed widget: the error view it is packed into owns it, so no member is needed.
    auto* icon = Gtk::manage(new engine::MaterialIcon(kError, 56));
    icon->setColor(Gdk::RGBA("#EF4444"));
    icon->set_halign(Gtk::ALIGN_CENTER);
    m_errorTitle.set_justify(Gtk::JUSTIFY_CENTER);
    m_errorTitle.set_line_wrap(true);
    widgets::addPlayerStyle(m_errorTitle, "valdora-player-error-title");
    m_errorDetail.set_justify(Gtk::JUSTIFY_CENTER);
    m_errorDetail.set_line_wrap(true);
    // The limit of four lines takes effect because the label both wraps and ellipsizes; a longer
    // message ends in an ellipsis.
    m_errorDetail.set_lines(4);
    m_errorDetail.set_ellipsize(Pango::ELLIPSIZE_END);
    m_errorDetail.set_max_width_chars(60);
    widgets::addPlayerStyle(m_errorDetail, "valdora-player-error-detail");
    m_tryAgain.set_halign(Gtk::ALIGN_CENTER);
    m_tryAgain.signal_clicked().connect([this] { m_controller->tryAgain(); });
    m_errorView.set_spacing(12);
    m_errorView.set_halign(Gtk::ALIGN_CENTER);
    m_errorView.set_valign(Gtk::ALIGN_CENTER);
    m_errorView.pack_start(*icon, false, false);
    m_errorView.pack_start(m_errorTitle, false, false);
    m_errorView.pack_start(m_errorDetail, false, false);
    m_errorView.pack_start(m_tryAgain, false, false);

    // showPage selects the pages by these names, and shownPage returns them.
    m_pages.add(m_videoBox, "video");
    m_pages.add(m_spinnerBox, "spinner");
    m_pages.add(m_errorView, "error");
    m_pages.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    // The pages are the overlay's main child, so the layers added later lie above the video, the
    // spinner and the error view alike.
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
            // Disconnects itself on the first draw, so the switch to full screen is asked for once
            // and not on later repaints.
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
    // Guide data may arrive after the entry is shown; the box is then filled without waiting for a
    // change of entry.
    m_guideLoaded = guide::EpgService::instance().loadedNotifier.listen([this](const bool&) {
        if (!m_disposed) {
            showGuideBox();
        }
    });
    rebuild();
}

// The connections end with their members; until then every handler that the teardown below
// may run at once (the window's focus, the player's properties) sees the screen disposed.
FullscreenPlayerScreen::~FullscreenPlayerScreen() {
    // Has to come first: changed(), the property handler and the guide listener test this flag and
    // return before they touch members that are about to go.
    m_disposed = true;
    m_awake.reset();
    m_playerActions.reset();
    m_controlsBar.reset();
    // Disposed while m_controller still points to it, so code that runs during the teardown and
    // asks for the controller finds one. After the reset, mpvPlayer() returns null.
    m_controller->dispose();
    m_controller.reset();
}

// Runs when the screen enters or leaves a window, possibly more than once. The handlers on the
// window are dropped and made again each time, so they do not stay on a window the screen has
// left; the opening of the entry happens once.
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
            // Both masks are needed: the first says that the minimised state changed, the second
            // that it is now set. Restoring the window passes the first alone, and another change
            // while minimised passes the second alone, so neither pauses.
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
        // Set before the wait, so a second change of hierarchy during that frame does not open the
        // entry twice.
        m_started = true;
        // After the first frame, once the whole subtree has been anchored in the window. A
        // low-priority idle would starve while something redraws every frame (a spinner).
        [](FullscreenPlayerScreen* self, platform::Lifetime::Watch watch) -> platform::Task<void> {
            co_await engine::afterNextFrame(*self);
            // The watch is asked first: if the screen was destroyed during the wait, reading
            // self->m_disposed would already touch freed memory.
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

// Looks at the direct parent alone: null if the screen has no parent or sits in another kind of
// container. shown() and popScreen() rely on that null.
engine::Navigator* FullscreenPlayerScreen::navigator() const {
    return dynamic_cast<engine::Navigator*>(const_cast<Gtk::Container*>(get_parent()));
}

// Null in three cases: the controller is gone, it has no player yet, or its player is of another
// type. Callers have to test the result.
widgets::MpvPlayer* FullscreenPlayerScreen::mpvPlayer() const {
    return m_controller ? dynamic_cast<widgets::MpvPlayer*>(m_controller->player()) : nullptr;
}

// An exact comparison with the stored type, so "live" would not match. It reads the controller
// without a test and must not be called once that is reset.
bool FullscreenPlayerScreen::isLive() const {
    return m_controller->currentEntry().get(Field::Type) == "Live";
}

int FullscreenPlayerScreen::width() const {
    return m_root.get_allocated_width();
}

int FullscreenPlayerScreen::height() const {
    return m_root.get_allocated_height();
}

// The close runs as a detached task and may not be over on return, so the answer is Stay and the
// screen is left in place for now.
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

// The label keeps its last text while hidden, so visibility decides; a hidden subtitle reads as
// empty.
std::string FullscreenPlayerScreen::subtitleShown() const {
    return m_subtitle.get_visible() ? std::string(m_subtitle.get_text()) : std::string();
}

bool FullscreenPlayerScreen::guideBoxShown() const {
    return m_guideBox.get_visible();
}

widgets::PlayerActionButton& FullscreenPlayerScreen::actionButton(Action action) {
    // at() throws for an action with no button, whereas operator[] would insert an empty pointer.
    return *m_actions.at(action);
}

bool FullscreenPlayerScreen::actionShown(Action action) const {
    return m_actions.at(action)->get_visible();
}

// With no player the video box is given a null view.
void FullscreenPlayerScreen::placeVideo() {
    auto* player = mpvPlayer();
    engine::placeVideoView(m_videoBox, player ? player->videoView() : nullptr);
}

// Moves the screen's property handler from the old player to the current one. It is called on each
// playback update, so it returns early when there is nothing to move.
void FullscreenPlayerScreen::followPlayer() {
    widgets::MpvPlayer* player = mpvPlayer();
    // The pointer alone does not settle it: if it is unchanged but the connection has ended, the
    // player is connected again. No player before and none now also returns here.
    if (player == m_followed && (m_playerProperties.connected() || !player)) {
        return;
    }
    m_playerProperties.disconnect();
    m_followed = player;
    m_controlsBar->follow(player);
    if (player) {
        m_playerProperties =
            player->signalPropertyChanged().connect([this](const std::string& name) {
                if (!m_disposed) {
                    onPlayerProperty(name);
                }
            });
    }
    // The new player may already have a size, a subtitle or a playing state that will not be
    // signalled again, so what depends on them is read once now.
    showResolution();
    showSubtitles();
    showVideoFrame();
    keepAwake();
}

// Maps a player property to the parts that depend on it, so a new subtitle line does not redo the
// picture or the badge. Names not listed are ignored.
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

// Refreshes playback, entry, badge, overlays and seek indicators from the current state. It does
// not create widgets, so it can run again at any time while the controller exists.
void FullscreenPlayerScreen::rebuild() {
    if (!m_controller) {
        return;
    }
    ++m_updateCounts.rebuilds;
    showPlayback();
    showEntry();
    showResolution();
    showOverlayLayer();
    showSeekIndicators();
}

// An error wins over a picture, and a picture over the spinner: with hasError() and hasVideo()
// both true the error page shows. The fixed texts are looked up on each call, not just at
// construction.
void FullscreenPlayerScreen::showPage() {
    m_errorTitle.set_text(base::t("connection_error"));
    m_tryAgain.set_label(base::t("try_again"));
    const media::PlaybackController& state = *m_controller;
    if (state.hasError()) {
        std::string detail = media::errorDetailText(state.errorMessage());
        m_errorDetail.set_text(detail);
        m_errorDetail.set_visible(!detail.empty());
        // Stopped whenever its page is not shown, since a running spinner keeps asking for
        // redraws.
        m_spinner.stop();
        m_pages.set_visible_child("error");
    } else if (!state.hasVideo()) {
        m_spinner.start();
        m_pages.set_visible_child("spinner");
    } else {
        m_spinner.stop();
        m_pages.set_visible_child("video");
    }
    // The zones lie above the pages and take presses, so on the error page they would stand
    // between the pointer and the try again button.
    m_seekZones.set_visible(state.hasVideo() && !state.hasError());
}

// The page is chosen first, then the player's view goes into the video box, and then its
// properties are followed. followPlayer may return early, so the subtitles are refreshed here as
// well, for instance to hide them after an error.
void FullscreenPlayerScreen::showPlayback() {
    showPage();
    placeVideo();
    followPlayer();
    showSubtitles();
    showVolumeBar();
}

void FullscreenPlayerScreen::showEntry() {
    const catalogue::ChannelRecord& entry = m_controller->currentEntry();
    m_controlsBar->setEntryType(entry.get(Field::Type));
    m_name.set_text(std::string(entry.get(Field::Name)));
    std::string logo(entry.get(Field::Logo));
    // An unchanged address is not set again, so a refresh of the same entry does not ask for its
    // logo anew.
    if (logo != m_logo.url()) {
        m_logo.setUrl(logo, std::string(base::kPlainUserAgent));
    }
    m_logo.set_visible(!logo.empty() && m_logo.state() != engine::NetImage::State::Failed);
    showActionRow();
    showGuideBox();
    showZapLayers();
}

// Holds the screen awake exactly while a player is playing and not idle. Calling it again in the
// same state changes nothing; a pause drops the hold and resuming makes a new one.
void FullscreenPlayerScreen::keepAwake() {
    widgets::MpvPlayer* player = mpvPlayer();
    bool playing = player && player->state().playing && !player->state().idle && !m_disposed;
    if (playing && !m_awake) {
        m_awake = std::make_unique<engine::ScreenAwake>("Playing video");
    } else if (!playing) {
        m_awake.reset();
    }
}

platform::Task<void> FullscreenPlayerScreen::downloadEntry() {
    auto alive = watch();
    // A copy, not a reference: the current entry may change while the download runs.
    const catalogue::ChannelRecord entry = m_controller->currentEntry();
    // A missing name becomes "video" and a missing type "Movie", while the address has no such
    // default.
    std::string title(entry.find(Field::Name).value_or("video"));
    std::string type(entry.find(Field::Type).value_or("Movie"));
    std::string url(entry.get(Field::Url));
    co_await media::_downloadVodToDisk(widgets::downloadContextFor(*this), std::move(title),
                                       std::move(type), std::move(url));
    // The watch goes first here too, as the screen may have been destroyed during a long download.
    // The download itself does not depend on it.
    if (alive.alive() && !m_disposed) {
        m_controller->_checkIfDownloaded();
    }
}

// Returns a player that is not yet initialised; the extra options are handed over as they stand at
// this moment.
std::shared_ptr<media::PlaybackPlayer> FullscreenPlayerScreen::createPlayer() {
    return widgets::MpvPlayer::createUninitialised(extraPlayerOptions());
}

platform::Task<void> FullscreenPlayerScreen::sleep(unsigned ms) {
    // The wait gets its delay by value and knows nothing of the screen, so it may outlast it.
    return [](unsigned delay) -> platform::Task<void> { co_await platform::sleepFor(delay); }(ms);
}

// False before the screen is put in a navigator, after it is taken out and during teardown; the
// overlay timer then leaves everything alone.
bool FullscreenPlayerScreen::shown() const {
    return !m_disposed && navigator() != nullptr;
}

// The controller's notices end here and each refreshes just what it affects: a new entry its name,
// logo and guide, the other cases the action row or the playback view. Notices during teardown are
// dropped.
void FullscreenPlayerScreen::changed(media::PlaybackChange what) {
    if (m_disposed) {
        return;
    }
    switch (what) {
        case media::PlaybackChange::Entry:
            ++m_updateCounts.entry;
            showEntry();
            break;
        // Whether the entry is on disk affects the download button alone, so the rest of the entry
        // is not shown again.
        case media::PlaybackChange::Downloaded:
            showActionRow();
            break;
        case media::PlaybackChange::Opening:
        case media::PlaybackChange::VideoBound:
        case media::PlaybackChange::Error:
        case media::PlaybackChange::Closing:
            ++m_updateCounts.playback;
            showPlayback();
            break;
    }
}

platform::Task<void> FullscreenPlayerScreen::waitFrame() {
    return engine::afterNextFrame(*this);
}

void FullscreenPlayerScreen::popScreen() {
    engine::Navigator* stack = navigator();
    // Pops only when this screen is on top; otherwise the call would remove whatever had been
    // opened above it.
    if (stack && stack->top() == this) {
        stack->pop();
    }
}

// Handed to a free function, so the pending task holds no pointer to the screen and may finish
// after it is gone.
platform::Task<bool> FullscreenPlayerScreen::isFullScreen() {
    return queryFullScreen();
}

platform::Task<void> FullscreenPlayerScreen::setFullScreen(bool fullScreen) {
    return switchFullScreen(fullScreen);
}

}  // namespace valdora::player
