/*
 * Turns pointer input into seek fractions and paints the playback progress as a bar with a round
 * knob. Progress comes in through setProgress() and seeks go out as fractions of the width, so a
 * seek moves nothing here by itself: the knob follows the next setProgress(). A left press emits
 * the held signal and then a seek; the release emits its last seek before it ends the hold.
 */
#include "app/player/ui/player_seek_bar.h"

#include <algorithm>
#include <cmath>

namespace valdora::player {

namespace {

constexpr double kBarHeight = 4;
constexpr double kBarHoverHeight = 6;

}  // namespace

PlayerSeekBar::PlayerSeekBar() {
    set_size_request(-1, 16);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
               Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    get_accessible()->set_role(Atk::ROLE_SLIDER);
}

void PlayerSeekBar::setProgress(double position, double buffered, double duration) {
    // NaN, infinite and negative values become 0, so the drawing only sees finite lengths.
    auto finite = [](double value) { return std::isfinite(value) ? std::max(0.0, value) : 0.0; };
    m_position = finite(position);
    m_buffered = finite(buffered);
    m_duration = finite(duration);
    queue_draw();
}

bool PlayerSeekBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    const double bar = m_hovered || m_held ? kBarHoverHeight : kBarHeight;
    const double top = (height - bar) / 2;
    auto share = [&](double seconds) {
        // With no known duration both parts stay empty. Otherwise 30 of 120 seconds gives 0.25,
        // which is 200 pixels of an 800 pixel bar.
        return m_duration > 0 ? std::clamp(seconds / m_duration, 0.0, 1.0) : 0.0;
    };
    cr->set_source_rgba(1, 1, 1, 0.2);
    cr->rectangle(0, top, width, bar);
    cr->fill();
    cr->set_source_rgba(1, 1, 1, 0.45);
    cr->rectangle(0, top, width * share(m_buffered), bar);
    cr->fill();
    const double played = width * share(m_position);
    cr->set_source_rgb(1.0, 193 / 255.0, 7 / 255.0);
    cr->rectangle(0, top, played, bar);
    cr->fill();
    // The radius is 6 at rest and 8 while hovered or held, which just fits the requested height of
    // 16.
    cr->arc(played, height / 2, bar + 2, 0, 2 * M_PI);
    cr->fill();
    return true;
}

void PlayerSeekBar::seekAt(double x) {
    const double width = get_allocated_width();
    if (width > 0) {
        // A drag can leave the widget, so x may be negative or beyond the width.
        m_seek.emit(std::clamp(x / width, 0.0, 1.0));
    }
}

bool PlayerSeekBar::on_button_press_event(GdkEventButton* event) {
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) {
        return true;
    }
    m_held = true;
    m_heldChanged.emit(true);
    seekAt(event->x);
    queue_draw();
    return true;
}

bool PlayerSeekBar::on_motion_notify_event(GdkEventMotion* event) {
    if (m_held) {
        seekAt(event->x);
    }
    return false;
}

bool PlayerSeekBar::on_button_release_event(GdkEventButton* event) {
    if (!m_held || event->button != 1) {
        return true;
    }
    seekAt(event->x);
    m_held = false;
    m_heldChanged.emit(false);
    queue_draw();
    return true;
}

bool PlayerSeekBar::on_enter_notify_event(GdkEventCrossing*) {
    m_hovered = true;
    queue_draw();
    return false;
}

bool PlayerSeekBar::on_leave_notify_event(GdkEventCrossing*) {
    m_hovered = false;
    queue_draw();
    return false;
}

}  // namespace valdora::player
