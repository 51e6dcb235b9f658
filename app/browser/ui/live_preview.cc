/*
 * Shows one of five stacked pages for the chosen entry, following the state of
 * LivePreviewController. The controller calls back through the private PreviewEnvironment
 * overrides at the end, which supply players and waits and turn changed() into refresh().
 * refresh() derives the page from the host's and the controller's state, so that state has to be
 * set before it is called. Over the video, pointer moves reveal the controls and a ticker copies
 * the player's state into them, with m_updating marking such copying as no user input. Once
 * m_disposed is set, refresh() does nothing.
 */
#include "app/browser/ui/live_preview.h"

#include <gdk/gdk.h>

#include <cmath>
#include <coroutine>
#include <cstdio>

#include "app/base/localisation.h"
#include "app/catalogue/channel_record.h"
#include "app/media/playback_options.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/mpv_player.h"
#include "engine/frame_wait.h"
#include "engine/material_icon.h"
#include "engine/video_view_place.h"

namespace valdora::browser {

using catalogue::ChannelRecord;

namespace {

constexpr const char* kImageUserAgent = "Mozilla/5.0";
constexpr unsigned kControlsHideMs = 3000;
// The clock text shows whole seconds, so two ticks a second keep it about half a second behind at
// most.
constexpr unsigned kControlsTickMs = 500;

// One list shared by all previews and created at first use. createPlayer() reads it, so a change
// reaches the players created after it.
std::vector<std::pair<std::string, std::string>>& extraOptions() {
    static std::vector<std::pair<std::string, std::string>> options;
    return options;
}

// Infinite, NaN and negative values read as zero; casting the first two to long would be
// undefined. Fractions are dropped: 3725.9 gives "1:02:05" and 65 gives "01:05".
std::string clockText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    const long total = static_cast<long>(seconds);
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
    }
    return text;
}

// Gtk::manage() leaves the icon's deletion to the box it is packed into, so callers keep no
// ownership.
Gtk::Widget* centredIcon(engine::MaterialGlyph glyph, const char* color) {
    auto* icon = Gtk::manage(new engine::MaterialIcon(glyph, 48));
    icon->setColor(Gdk::RGBA(color));
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    icon->set_hexpand(true);
    icon->set_vexpand(true);
    return icon;
}

void centre(Gtk::Spinner& spinner) {
    spinner.set_size_request(32, 32);
    spinner.set_halign(Gtk::ALIGN_CENTER);
    spinner.set_valign(Gtk::ALIGN_CENTER);
    spinner.get_style_context()->add_class("valdora-preview-spinner");
}

}  // namespace

void LivePreview::setExtraPlayerOptions(std::vector<std::pair<std::string, std::string>> options) {
    extraOptions() = std::move(options);
}

// The controller receives this object as its environment before the widgets declared after it are
// built. The base is private, so the conversion is possible just inside the class.
LivePreview::LivePreview(MiddlePaneHost& host)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      m_host(host),
      m_controller(static_cast<PreviewEnvironment&>(*this)),
      m_frame(16.0 / 9.0),
      m_cover(640, 360, engine::ImageFit::Cover) {
    m_pages.get_style_context()->add_class("valdora-preview");

    m_empty.pack_start(*centredIcon(widgets::icons::kTv, "rgba(255,255,255,0.24)"), true, true);
    Gtk::Widget* errorIcon = centredIcon(widgets::icons::kError, "#EF4444");
    errorIcon->get_accessible()->set_name(base::t("connection_error"));
    m_error.pack_start(*errorIcon, true, true);

    // The cover fills the area whatever its size; the picture is decoded once at a fixed size.
    m_cover.set_size_request(1, 1);
    m_cover.setPlaceholderFill(Gdk::RGBA("rgba(0,0,0,0)"));
    // The shade is clear down to 40 % of the height and then darkens to 80 % black at the bottom
    // edge; in an area 200 pixels high it starts at 80.
    m_coverShade.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        const double h = m_coverShade.get_allocated_height();
        auto gradient = Cairo::LinearGradient::create(0, 0, 0, h);
        gradient->add_color_stop_rgba(0.0, 0, 0, 0, 0);
        gradient->add_color_stop_rgba(0.4, 0, 0, 0, 0);
        gradient->add_color_stop_rgba(1.0, 0, 0, 0, 0.8);
        cr->set_source(gradient);
        cr->paint();
        return true;
    });
    centre(m_coverSpinner);
    m_coverPage.add(m_cover);
    m_coverPage.add_overlay(m_coverShade);
    m_coverPage.add_overlay(m_coverSpinner);
    // A picture can finish loading long after refresh() chose the cover page, so its state changes
    // call refresh() again to swap the spinner for the shade.
    m_cover.signalStateChanged().connect([this](engine::NetImage::State) { refresh(); });

    centre(m_spinner);
    m_spinnerPage.pack_start(m_spinner, true, true);

    m_videoBox.set_hexpand(true);
    m_videoBox.get_accessible()->set_name(base::t("preview"));
    m_videoBox.set_vexpand(true);
    // The pages' own window takes the pointer's moves over the video: a layer over the video
    // of its own would have every picture drawn through it, which slows down its first frames.
    m_pages.add_events(Gdk::POINTER_MOTION_MASK);
    m_pages.signal_motion_notify_event().connect([this](GdkEventMotion*) {
        if (shownPage() == "video") {
            showControls();
        }
        return false;
    });
    m_seek.set_draw_value(false);
    m_seek.set_range(0, 1);
    // updateControls() emits this signal too when it moves the slider. Without the m_updating
    // test, a tick would send the player back to the position it had just reported.
    m_seek.signal_value_changed().connect([this] {
        auto* player = m_controller._previewPlayer.get();
        if (!m_updating && player) {
            const double target = media::clampSeekTarget(m_seek.get_value(), player->duration());
            try {
                player->command({"seek", media::seekTargetText(target), "absolute"});
            } catch (const std::exception&) {
                // A player that cannot seek now keeps playing where it is.
            }
        }
    });
    m_playPause.set_relief(Gtk::RELIEF_NONE);
    // The direction comes from the player's state, not from the label, and the label is brought up
    // to date at once instead of at the next tick.
    m_playPause.signal_clicked().connect([this] {
        auto* player = dynamic_cast<widgets::MpvPlayer*>(m_controller._previewPlayer.get());
        if (player) {
            player->setProperty("pause", player->state().playing ? "yes" : "no");
            updateControls();
        }
    });
    // The button runs from 0 to 1 and the player from 0 to 100, so 0.4 becomes 40;
    // updateControls() divides by the same 100.
    m_volume.signal_value_changed().connect([this](double value) {
        if (!m_updating && m_controller._previewPlayer) {
            m_controller._previewPlayer->setVolume(value * 100.0);
        }
    });
    auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    bar->pack_start(m_playPause, false, false);
    bar->pack_start(m_volume, false, false);
    bar->pack_start(m_position, false, false);
    m_controlsBox.pack_start(m_seek, false, false);
    m_controlsBox.pack_start(*bar, false, false);
    m_controlsBox.get_style_context()->add_class("valdora-preview-controls");
    m_controls.add(m_controlsBox);
    m_controls.set_valign(Gtk::ALIGN_END);
    m_controls.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_CROSSFADE);
    m_controls.set_reveal_child(false);
    // Hidden controls leave no layer over the video once they have faded out.
    m_controls.set_no_show_all(true);
    // child_revealed turns false when the fade has ended, while reveal_child changes at its start;
    // hiding on the latter would cut the fade short.
    m_controls.property_child_revealed().signal_changed().connect([this] {
        if (!m_controls.get_child_revealed()) {
            m_controls.hide();
        }
    });
    centre(m_videoSpinner);
    // show_all() passes over this spinner, which leaves its visibility to refresh().
    m_videoSpinner.set_no_show_all(true);
    m_videoPage.add(m_videoBox);
    m_videoPage.add_overlay(m_videoSpinner);
    m_videoPage.add_overlay(m_controls);

    // refresh() selects the pages by these names and shownPage() returns them, so the strings must
    // agree.
    m_pages.add(m_empty, "empty");
    m_pages.add(m_error, "error");
    m_pages.add(m_coverPage, "cover");
    m_pages.add(m_spinnerPage, "spinner");
    m_pages.add(m_videoPage, "video");
    m_pages.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    m_frame.add(m_pages);
    pack_start(m_frame, false, false);
    // A stack can switch to a child only if that child is visible, so the pages are shown before
    // the first refresh(). show_all() stops at m_controls, which is why the box inside is shown
    // separately.
    show_all();
    m_controlsBox.show_all();
    refresh();
}

// m_disposed is set first, so a changed() during the teardown touches no widget. The timers hold a
// plain this and would outlive the object unless disconnected. The controller is declared before
// the widgets and so is destroyed after them, which is why it is disposed of here, while they
// still exist.
LivePreview::~LivePreview() {
    m_disposed = true;
    m_hideControls.disconnect();
    m_ticker.disconnect();
    m_controller.disposeForScreen();
}

// detach() lets the coroutine run on without an owner; its progress comes back through changed().
void LivePreview::_playPreview(ChannelRecord entry) {
    m_controller._playPreview(std::move(entry)).detach();
}

std::string LivePreview::shownPage() const {
    return const_cast<Gtk::Stack&>(m_pages).get_visible_child_name();
}

// Null while there is no player, or when the player is not an MpvPlayer.
Gtk::Widget* LivePreview::videoView() const {
    auto* player = dynamic_cast<widgets::MpvPlayer*>(m_controller._previewPlayer.get());
    return player ? player->videoView() : nullptr;
}

bool LivePreview::controlsShown() const {
    return m_controls.get_reveal_child();
}

std::string LivePreview::controlsPosition() const {
    return m_position.get_text();
}

bool LivePreview::videoSpinnerShown() const {
    return m_videoSpinner.get_visible();
}

// A series titled "Harbour" has the key "tv|Harbour". The backdrop goes before the poster, and
// "__none__" counts as no picture. With an empty result refresh() falls back to the plain spinner.
std::string LivePreview::coverUrl() const {
    if (m_host.mode() != "Series" || m_host.selectedTitle().empty()) {
        return {};
    }
    const std::string key = "tv|" + m_host.selectedTitle();
    for (const auto& picture : {m_host.tmdbBackdrop(key), m_host.tmdbPoster(key)}) {
        if (picture && *picture != "__none__") {
            return *picture;
        }
    }
    return {};
}

void LivePreview::refresh() {
    if (m_disposed) {
        return;
    }
    const bool hasEntry = m_host.selectedItem().has_value() ||
                          (m_host.selectedEntries() && !m_host.selectedEntries()->empty());
    std::string page;
    // The order of the tests is their precedence: without an entry an error left from before is
    // not shown, and an error hides cover and video. While _previewController is null there is no
    // video to show, so the cover stands in, or the spinner if no cover is known.
    if (!hasEntry) {
        page = "empty";
    } else if (m_controller._previewError) {
        page = "error";
    } else if (!m_controller._previewController) {
        std::string cover = coverUrl();
        if (cover.empty()) {
            page = "spinner";
        } else {
            page = "cover";
            m_cover.setUrl(cover, kImageUserAgent);
        }
    } else {
        page = "video";
    }
    const bool coverLoaded = m_cover.state() == engine::NetImage::State::Loaded;
    m_coverSpinner.set_visible(!coverLoaded);
    m_coverShade.set_visible(coverLoaded);
    // A spinner is stopped whenever its page is not the chosen one, so it does not go on animating
    // unseen.
    if (page == "spinner") {
        m_spinner.start();
    } else {
        m_spinner.stop();
    }
    if (page == "cover" && !coverLoaded) {
        m_coverSpinner.start();
    } else {
        m_coverSpinner.stop();
    }
    const bool waiting = page == "video" && m_controller.waiting();
    m_videoSpinner.set_visible(waiting);
    if (waiting) {
        m_videoSpinner.start();
    } else {
        m_videoSpinner.stop();
    }
    if (page == "video") {
        placeVideo();
        // refresh() can run many times while the video shows; the test keeps it to a single
        // ticker. Leaving the page disconnects it.
        if (!m_ticker.connected()) {
            m_ticker = Glib::signal_timeout().connect([this] { return updateControls(); },
                                                      kControlsTickMs);
        }
        updateControls();
    } else {
        m_ticker.disconnect();
        m_controls.set_reveal_child(false);
    }
    if (shownPage() != page) {
        m_pages.set_visible_child(page);
    }
}

void LivePreview::placeVideo() {
    // A view realised while the video page is hidden shows it at once.
    engine::placeVideoView(m_videoBox, videoView(), [this] { m_pages.set_visible_child("video"); });
}

void LivePreview::showControls() {
    // show() has to come before updateControls(), which skips hidden controls; the fade then
    // starts with current values.
    if (!m_controls.get_visible()) {
        m_controls.show();
        updateControls();
    }
    m_controls.set_reveal_child(true);
    // Each move replaces the timer, so moves at 0 and 2 seconds hide the controls at 5. Returning
    // false makes the timer fire once.
    m_hideControls.disconnect();
    m_hideControls = Glib::signal_timeout().connect(
        [this] {
            m_controls.set_reveal_child(false);
            return false;
        },
        kControlsHideMs);
}

// Returns true on both paths, which keeps the timeout running; refresh() or the destructor ends it
// by disconnecting.
bool LivePreview::updateControls() {
    auto* player = dynamic_cast<widgets::MpvPlayer*>(m_controller._previewPlayer.get());
    // Hidden controls are filled in when they show: setting them would only lay them out
    // again while the video starts.
    if (!player || !m_controls.get_visible()) {
        return true;
    }
    const auto& state = player->state();
    m_updating = true;
    // The range is set before the value, because GTK clamps the value to it. Its end is at least
    // 1, so a duration of 0 still leaves the slider a span.
    m_seek.set_range(0, std::max(1.0, state.duration));
    m_seek.set_value(state.position);
    m_volume.set_value(std::clamp(state.volume / 100.0, 0.0, 1.0));
    m_updating = false;
    m_playPause.set_label(state.playing ? "⏸" : "▶");
    m_position.set_text(clockText(state.position) + " / " + clockText(state.duration));
    return true;
}

std::shared_ptr<media::PlaybackPlayer> LivePreview::createPlayer() {
    return widgets::MpvPlayer::createUninitialised(extraOptions());
}

platform::Task<void> LivePreview::sleep(unsigned ms) {
    co_await platform::sleepFor(ms);
}

platform::Task<void> LivePreview::waitFrame() {
    return engine::afterNextFrame(*this);
}

// m_disposed is tested first, so the host is not asked once the teardown has begun.
bool LivePreview::shown() const {
    return !m_disposed && m_host.shown();
}

void LivePreview::changed() {
    if (!m_disposed) {
        refresh();
    }
}

}  // namespace valdora::browser
