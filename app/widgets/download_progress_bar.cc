/*
 * Fills a bar to the share received, or pulses it on a 120 ms timer while the share is unknown.
 * The dialog box writes its address into a slot shared with its opener. It clears the slot when
 * destroyed, so closing later is harmless.
 */
#include "app/widgets/download_progress_bar.h"

#include <utility>

#include "engine/overlays.h"

namespace valdora::widgets {

namespace {
constexpr unsigned kPulseMs = 120;
}  // namespace

DownloadProgressBar::~DownloadProgressBar() {
    m_pulse.disconnect();
}

void DownloadProgressBar::showProgress(media::DownloadProgress progress) {
    if (progress) {
        m_pulse.disconnect();
        set_fraction(*progress);
        return;
    }
    // A running pulse goes on, so repeated calls without a share do not restart its timer.
    if (!m_pulse.connected()) {
        pulse();
        m_pulse = Glib::signal_timeout().connect(
            [this] {
                pulse();
                return true;
            },
            kPulseMs);
    }
}

ProgressDialogBox::ProgressDialogBox(std::shared_ptr<Gtk::Widget*> shown)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), m_shown(std::move(shown)) {
    *m_shown = this;
}

ProgressDialogBox::~ProgressDialogBox() {
    m_tapGuard.disconnect();
    if (*m_shown == this) {
        *m_shown = nullptr;
    }
}

void ProgressDialogBox::on_hierarchy_changed(Gtk::Widget* previous) {
    Gtk::Box::on_hierarchy_changed(previous);
    if (m_tapGuard.connected()) {
        return;
    }
    for (Gtk::Widget* at = get_parent(); at; at = at->get_parent()) {
        if (at->get_style_context()->has_class("valdora-scrim")) {
            // Connected ahead of the scrim's default handler; returning true stops the release
            // there.
            m_tapGuard = at->signal_button_release_event().connect(
                [](GdkEventButton*) { return true; }, false);
            return;
        }
    }
}

void closeShownProgress(const std::shared_ptr<Gtk::Widget*>& shown) {
    if (*shown) {
        engine::dismissOverlay(**shown);
    }
}

}  // namespace valdora::widgets
