#include "app/player/ui/fullscreen_player_screen.h"

#include <gdk/gdk.h>

#include <coroutine>
#include <stdexcept>
#include <utility>

#include "app/core/localisation.h"
#include "app/core/ui/app_host.h"
#include "app/player/playback_options.h"
#include "app/player/ui/mpv_player.h"
#include "engine/material_icon.h"
#include "engine/plugin_services.h"

namespace valdora::player {

namespace {

constexpr engine::MaterialGlyph kErrorGlyph{"error", 0xE000};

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

// Resumes once the frame being drawn has been painted: after the redraw sources of the loop.
struct FrameEnd {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        g_idle_add_full(
            GDK_PRIORITY_REDRAW + 1,
            [](gpointer data) -> gboolean {
                std::coroutine_handle<>::from_address(data).resume();
                return G_SOURCE_REMOVE;
            },
            handle.address(), nullptr);
    }
    void await_resume() const noexcept {}
};

// The window calls do not touch the screen, which may be gone before they complete.
platform::Task<bool> queryFullScreen() {
    auto manager = windowManager();
    co_return co_await manager->isFullScreen();
}

platform::Task<void> switchFullScreen(bool fullScreen) {
    auto manager = windowManager();
    co_await manager->setFullScreen(fullScreen);
}

platform::Task<void> frameEnd() {
    co_await FrameEnd{};
}

const char* kScreenCss =
    ".valdora-player { background-color: #000000; }"
    ".valdora-player-spinner { color: #FFC107; }"
    ".valdora-player-error-title { color: #F1F5F9; font-size: 18px; }"
    ".valdora-player-error-detail { color: #94A3B8; font-size: 12px; }";

void addStyle(Gtk::Widget& widget, const char* cssClass) {
    static Glib::RefPtr<Gtk::CssProvider> provider = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(kScreenCss);
        return css;
    }();
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    widget.get_style_context()->add_class(cssClass);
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
                                                        startPosition)) {
    addStyle(*this, "valdora-player");
    m_videoBox.set_hexpand(true);
    m_videoBox.set_vexpand(true);

    m_spinner.set_size_request(48, 48);
    m_spinner.set_halign(Gtk::ALIGN_CENTER);
    m_spinner.set_valign(Gtk::ALIGN_CENTER);
    m_spinner.set_hexpand(true);
    m_spinner.set_vexpand(true);
    addStyle(m_spinner, "valdora-player-spinner");
    m_spinnerBox.pack_start(m_spinner, true, true);

    auto* icon = Gtk::manage(new engine::MaterialIcon(kErrorGlyph, 56));
    icon->setColor(Gdk::RGBA("#EF4444"));
    icon->set_halign(Gtk::ALIGN_CENTER);
    m_errorTitle.set_justify(Gtk::JUSTIFY_CENTER);
    m_errorTitle.set_line_wrap(true);
    addStyle(m_errorTitle, "valdora-player-error-title");
    m_errorDetail.set_justify(Gtk::JUSTIFY_CENTER);
    m_errorDetail.set_line_wrap(true);
    m_errorDetail.set_lines(4);
    m_errorDetail.set_ellipsize(Pango::ELLIPSIZE_END);
    m_errorDetail.set_max_width_chars(60);
    addStyle(m_errorDetail, "valdora-player-error-detail");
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
    pack_start(m_overlay, true, true);
    show_all();

    m_firstDraw = signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
            m_firstDraw.disconnect();
            // After the frame: the switch to full screen must not happen inside the paint.
            m_afterFirstDraw = Glib::signal_idle().connect([this] {
                m_controller->_enterOsFullScreenIfDesktop().detach();
                return false;
            });
            return false;
        },
        true);
    rebuild();
}

FullscreenPlayerScreen::~FullscreenPlayerScreen() {
    m_firstDraw.disconnect();
    m_afterFirstDraw.disconnect();
    m_firstOpening.disconnect();
    m_disposed = true;
    m_controller->dispose();
    m_controller.reset();
}

void FullscreenPlayerScreen::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
    engine::Screen::on_hierarchy_changed(previousToplevel);
    // The first opening waits until the screen sits in a window: the video view is realised
    // there before the file loads.
    Gtk::Widget* toplevel = get_toplevel();
    if (!m_started && navigator() && toplevel && toplevel->get_is_toplevel()) {
        m_started = true;
        // From the loop, once the whole subtree has been anchored in the window.
        m_firstOpening = Glib::signal_idle().connect([this] {
            m_controller->_init();
            return false;
        });
    }
}

engine::Navigator* FullscreenPlayerScreen::navigator() const {
    return dynamic_cast<engine::Navigator*>(const_cast<Gtk::Container*>(get_parent()));
}

void FullscreenPlayerScreen::closePlayerScreen() {
    m_controller->_closePlayerScreen().detach();
}

std::string FullscreenPlayerScreen::shownPage() const {
    return const_cast<Gtk::Stack&>(m_pages).get_visible_child_name();
}

void FullscreenPlayerScreen::placeVideo() {
    auto* player = dynamic_cast<MpvPlayer*>(m_controller->player());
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
    return frameEnd();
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
