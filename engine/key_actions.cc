/*
 * Turns GDK key events into actions with a phase and modifiers. A tracker stored on the window
 * sees presses and releases ahead of the window's own handler and remembers which hardware keys
 * are down. For an event, `readKey` asks that tracker for the phase, finds out whether a text
 * field has the focus and maps the key value to an action. The tracker has to be installed before
 * the presses it is to judge, since it knows nothing of a key that was already held.
 */
#include "engine/key_actions.h"

namespace valdora::engine {

namespace {

constexpr const char* kTrackerKey = "valdora-key-tracker";

// Writes `digit` only for a digit key, so for other keys the -1 from `KeyInput` stays. Both digit
// ranges are contiguous, which makes the offset from the zero key the digit: GDK_KEY_7 minus
// GDK_KEY_0 is 7.
KeyAction actionOf(unsigned keyval, const KeyContext& context, int& digit) {
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) {
        digit = static_cast<int>(keyval - GDK_KEY_0);
        return KeyAction::Digit;
    }
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) {
        digit = static_cast<int>(keyval - GDK_KEY_KP_0);
        return KeyAction::Digit;
    }
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_ISO_Enter:
        case GDK_KEY_Select:
            return KeyAction::Select;
        case GDK_KEY_KP_Enter:
            return context.keypadEnterSelects ? KeyAction::Select : KeyAction::None;
        case GDK_KEY_Escape:
        case GDK_KEY_Back:
            return KeyAction::Back;
        case GDK_KEY_BackSpace:
            return context.textFieldFocused ? KeyAction::None : KeyAction::Back;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            return KeyAction::Up;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            return KeyAction::Down;
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
            return KeyAction::Left;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
            return KeyAction::Right;
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up:
            return KeyAction::PageUp;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down:
            return KeyAction::PageDown;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home:
            return KeyAction::Home;
        case GDK_KEY_End:
        case GDK_KEY_KP_End:
            return KeyAction::End;
        case GDK_KEY_AudioPlay:
            return KeyAction::MediaPlay;
        case GDK_KEY_AudioPause:
            return KeyAction::MediaPause;
        case GDK_KEY_AudioForward:
            return KeyAction::MediaForward;
        case GDK_KEY_AudioRewind:
            return KeyAction::MediaRewind;
        case GDK_KEY_AudioPrev:
            return KeyAction::MediaPrevious;
        case GDK_KEY_AudioNext:
            return KeyAction::MediaNext;
        case GDK_KEY_Menu:
            return KeyAction::Menu;
        default:
            return KeyAction::None;
    }
}

}  // namespace

KeyInput translateKey(unsigned keyval, KeyPhase phase, const KeyContext& context) {
    KeyInput input;
    input.keyval = keyval;
    input.phase = phase;
    input.action = actionOf(keyval, context, input.digit);
    return input;
}

// Press, press, release, press of one key gives Down, Repeat, Up, Down. Keys are told apart by
// hardware code because the key value can change while a key is held, for instance when Shift is
// let go first.
KeyPhase KeyTracker::press(unsigned keycode) {
    if (m_down.insert(keycode).second) {
        m_repeating.erase(keycode);
        return KeyPhase::Down;
    }
    m_repeating.insert(keycode);
    return KeyPhase::Repeat;
}

KeyPhase KeyTracker::release(unsigned keycode) {
    m_down.erase(keycode);
    m_repeating.erase(keycode);
    return KeyPhase::Up;
}

void KeyTracker::reset() {
    m_down.clear();
    m_repeating.clear();
}

// Only reads the state, so several handlers may ask about the same event and get the same answer.
KeyPhase KeyTracker::phaseOf(const GdkEventKey& event) const {
    if (event.type == GDK_KEY_RELEASE) {
        return KeyPhase::Up;
    }
    return m_repeating.count(event.hardware_keycode) ? KeyPhase::Repeat : KeyPhase::Down;
}

KeyTracker& KeyTracker::of(Gtk::Window& window) {
    GObject* object = G_OBJECT(window.gobj());
    if (auto* tracker = static_cast<KeyTracker*>(g_object_get_data(object, kTrackerKey))) {
        return *tracker;
    }
    auto* tracker = new KeyTracker();
    // The window's object data owns the tracker and deletes it with the window, so a reference
    // from `of` must not be kept longer than the window.
    g_object_set_data_full(object, kTrackerKey, tracker,
                           [](gpointer data) { delete static_cast<KeyTracker*>(data); });
    // Connected before the window's own handler, which hands the key to the focused widget.
    window.signal_key_press_event().connect(
        [tracker](GdkEventKey* key) {
            (void)tracker->press(key->hardware_keycode);
            // False lets the event go on to the window's own handler; true would keep keys from
            // the widgets.
            return false;
        },
        false);
    window.signal_key_release_event().connect(
        [tracker](GdkEventKey* key) {
            (void)tracker->release(key->hardware_keycode);
            return false;
        },
        false);
    window.signal_focus_out_event().connect(
        [tracker](GdkEventFocus*) {
            // Otherwise a key released while another window has the keyboard would stay in
            // `m_down`, and its next press would count as a repeat.
            tracker->reset();
            return false;
        },
        false);
    return *tracker;
}

bool textFieldHasFocus(Gtk::Widget& widget) {
    auto* window = dynamic_cast<Gtk::Window*>(widget.get_toplevel());
    if (!window) {
        return false;
    }
    GtkWidget* focus = gtk_window_get_focus(window->gobj());
    if (!focus) {
        return false;
    }
    // A read-only field does not count, so Backspace still means Back there. A text view does not
    // implement GtkEditable and needs its own check below.
    if (GTK_IS_EDITABLE(focus)) {
        return gtk_editable_get_editable(GTK_EDITABLE(focus));
    }
    return GTK_IS_TEXT_VIEW(focus) && gtk_text_view_get_editable(GTK_TEXT_VIEW(focus));
}

KeyInput readKey(Gtk::Widget& receiver, const GdkEventKey& event, bool keypadEnterSelects) {
    // The phase for a receiver outside a window, where no tracker can tell a repeat from a first
    // press.
    KeyPhase phase = event.type == GDK_KEY_RELEASE ? KeyPhase::Up : KeyPhase::Down;
    if (auto* window = dynamic_cast<Gtk::Window*>(receiver.get_toplevel())) {
        phase = KeyTracker::of(*window).phaseOf(event);
    }
    KeyContext context{textFieldHasFocus(receiver), keypadEnterSelects};
    KeyInput input = translateKey(event.keyval, phase, context);
    // The mask drops Caps Lock, Num Lock and mouse button bits, so Ctrl with Num Lock on compares
    // equal to plain Ctrl.
    input.modifiers = GdkModifierType(event.state & gtk_accelerator_get_default_mod_mask());
    return input;
}

}  // namespace valdora::engine
