// The controls bar's keys, taken while the keyboard focus is inside it, and its pointer: it
// shows while the pointer moves over the picture and fades once it rests or leaves.
#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "app/media/player_view_rules.h"
#include "app/player/ui/controls_bar.h"
#include "app/widgets/mpv_player.h"
#include "app/widgets/player_overlay_parts.h"

namespace valdora::player {

namespace {

constexpr unsigned kHideMs = 3000;
constexpr double kKeySeekSeconds = 10;
constexpr double kArrowSeekSeconds = 2;

// F matches with or without Shift or Caps Lock, since GDK reports the two cases as different key
// values.
bool isFullScreenKey(guint keyval) {
    return keyval == GDK_KEY_f || keyval == GDK_KEY_F || keyval == GDK_KEY_Escape;
}

}  // namespace

// The handlers go on each control, not on the bar, because GTK gives a key to the focused widget
// first. Returning true ends the signal there. A key that handleKey() refuses, such as Tab, still
// reaches the control, and with no player even Space presses the focused button as usual.
void PlayerControlsBar::connectControlKeys() {
    for (Gtk::Widget* control :
         std::initializer_list<Gtk::Widget*>{&m_play, &m_back30, &m_forward30, &m_volume, &m_slider,
                                             &m_rate, &m_subtitles, &m_audio}) {
        // Before the controls' own handlers: Space toggles play rather than pressing a button.
        // F and Escape act once, through handleKeyInside: their repeats end here.
        control->signal_key_press_event().connect(
            [this](GdkEventKey* event) {
                return isFullScreenKey(event->keyval) || handleKey(*event);
            },
            false);
    }
}

bool PlayerControlsBar::focusInside() const {
    auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
    const Gtk::Widget* focus = window ? window->get_focus() : nullptr;
    // is_ancestor() is false for the widget itself, so only focus on something inside the bar
    // counts. It takes a non-const reference, hence the cast.
    return focus && focus->is_ancestor(const_cast<PlayerControlsBar&>(*this));
}

bool PlayerControlsBar::handleKeyInside(const GdkEventKey& event) {
    if (!focusInside()) {
        return false;
    }
    if (!isFullScreenKey(event.keyval)) {
        return handleKey(event);
    }
    const auto& action =
        event.keyval == GDK_KEY_Escape ? m_actions.leaveFullScreen : m_actions.toggleFullScreen;
    // The key counts as handled even when no action is set, so it does not go on to the player's
    // own keys.
    if (action) {
        action();
    }
    return true;
}

bool PlayerControlsBar::handleKey(const GdkEventKey& event) {
    widgets::MpvPlayer* current = player();
    if (!current) {
        return false;
    }
    switch (event.keyval) {
        case GDK_KEY_space:
        case GDK_KEY_AudioPlay:
            // The play key on a paused player only resumes it. On a playing one it toggles, and so
            // pauses, just as Space does.
            if (event.keyval == GDK_KEY_AudioPlay && !current->state().playing) {
                setPaused(false);
            } else {
                togglePlay();
            }
            return true;
        case GDK_KEY_AudioPause:
            setPaused(true);
            return true;
        case GDK_KEY_j:
        case GDK_KEY_J:
            skip(-kKeySeekSeconds);
            return true;
        case GDK_KEY_i:
        case GDK_KEY_I:
            skip(kKeySeekSeconds);
            return true;
        case GDK_KEY_Left:
            skip(-kArrowSeekSeconds);
            return true;
        case GDK_KEY_Right:
            skip(kArrowSeekSeconds);
            return true;
        case GDK_KEY_Up:
            // The -1 stands for one wheel notch up, so Up and Down follow the same volume rule as
            // the wheel over the picture.
            setVolume(media::wheelVolume(current->state().volume, -1));
            return true;
        case GDK_KEY_Down:
            setVolume(media::wheelVolume(current->state().volume, 1));
            return true;
        // Claimed without doing anything, so that these keys do not reach the player's key
        // handling while the focus is in the bar.
        case GDK_KEY_AudioNext:
        case GDK_KEY_AudioPrev:
            return true;
        default:
            return false;
    }
}

void PlayerControlsBar::watchPointer(Gtk::Widget& area) {
    area.add_events(Gdk::POINTER_MOTION_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    // The pointer handlers all return false: they only watch, and the area's other handlers still
    // get the events.
    m_areaMotion = area.signal_motion_notify_event().connect(
        [this](GdkEventMotion*) {
            pointerMoved();
            return false;
        },
        false);
    m_areaEnter = area.signal_enter_notify_event().connect(
        [this](GdkEventCrossing*) {
            pointerMoved();
            return false;
        },
        false);
    m_areaLeave = area.signal_leave_notify_event().connect(
        [this](GdkEventCrossing* event) {
            // Moving onto a window inside the picture (the bar, a button) is not leaving it.
            if (event->detail != GDK_NOTIFY_INFERIOR) {
                pointerLeft();
            }
            return false;
        },
        false);
}

bool PlayerControlsBar::covers(Gtk::Widget& area, double x, double y) {
    int barX = 0;
    int barY = 0;
    // A hidden bar covers nothing, so presses there belong to the picture. The translation also
    // fails when the two widgets share no window or are not realized.
    if (!m_shown ||
        !area.translate_coordinates(*this, static_cast<int>(x), static_cast<int>(y), barX, barY)) {
        return false;
    }
    // The right and bottom edges are outside: on a bar 800 wide and 60 high, (799, 59) is covered
    // and (800, 59) is not.
    return barX >= 0 && barY >= 0 && barX < get_allocated_width() && barY < get_allocated_height();
}

void PlayerControlsBar::pointerMoved() {
    setShown(true);
    // No new countdown starts while the seek bar is held. One already running may still fire,
    // which is why its callback checks held() again.
    if (!m_seekBar.held()) {
        restartHideTimer();
    }
}

void PlayerControlsBar::pointerLeft() {
    if (m_seekBar.held()) {
        return;
    }
    // Without this the old countdown would still be pending after the pointer had left.
    m_hideTimer.disconnect();
    setShown(false);
}

void PlayerControlsBar::restartHideTimer() {
    // Dropping the pending timer keeps a single countdown, measured from the latest move.
    m_hideTimer.disconnect();
    m_hideTimer = Glib::signal_timeout().connect(
        [this] {
            if (!m_seekBar.held()) {
                setShown(false);
            }
            return false;
        },
        kHideMs);
}

void PlayerControlsBar::setShown(bool shown) {
    // Pointer moves call this constantly. The early return keeps them from restarting the fade and
    // from emitting the signal without a change.
    if (shown == m_shown) {
        return;
    }
    // Set before the signal, so listeners that call barShown() or covers() get the new state. Both
    // follow this flag and not the progress of the fade.
    m_shown = shown;
    widgets::fadeTo(*this, shown);
    m_shownChanged.emit(shown);
}

}  // namespace valdora::player
