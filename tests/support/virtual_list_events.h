// Input for the collection tests: key and pointer events delivered through GTK's own dispatch,
// as the window system would deliver them.
#pragma once

#include <gtkmm.h>

#include <cstdlib>
#include <string>

namespace valdora::testing {

inline guint16 keycodeFor(guint keyval) {
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint16 code = static_cast<guint16>(keyval & 0xff);
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          keyval, &keys, &count) &&
        count > 0) {
        code = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    return code;
}

// A key press or release on `window`, which hands it to its focused widget; `state` holds the
// modifiers held down (Shift for Shift+Tab).
inline void sendKey(Gtk::Window& window, guint keyval, bool press = true,
                    GdkModifierType state = GdkModifierType(0)) {
    GdkEvent* event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.hardware_keycode = keycodeFor(keyval);
    event->key.time = GDK_CURRENT_TIME;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

inline void tapKey(Gtk::Window& window, guint keyval) {
    sendKey(window, keyval, true);
    sendKey(window, keyval, false);
}

// A primary-button press or release at (x, y) of `widget`, which has a window of its own.
inline void sendButton(Gtk::Widget& widget, double x, double y, bool press) {
    GdkEvent* event = gdk_event_new(press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
    event->button.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    event->button.x = x;
    event->button.y = y;
    event->button.button = GDK_BUTTON_PRIMARY;
    event->button.time = GDK_CURRENT_TIME;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

inline void click(Gtk::Widget& widget, double x, double y) {
    sendButton(widget, x, y, true);
    sendButton(widget, x, y, false);
}

// The xdotool command that moves the pointer through the X server (XTest) to `dx`, `dy` from the
// top-left corner of `widget`, which must be on screen.
inline std::string pointerMoveCommand(Gtk::Widget& widget, int dx, int dy) {
    int x = 0;
    int y = 0;
    widget.get_window()->get_origin(x, y);
    const Gtk::Allocation a = widget.get_allocation();
    if (!widget.get_has_window()) {
        x += a.get_x();
        y += a.get_y();
    }
    return "xdotool mousemove --sync " + std::to_string(x + dx) + " " + std::to_string(y + dy);
}

// A primary-button click through the X server at the centre of `widget`: the window system
// finds the window under the pointer, as for a user's click.
inline bool pointerClick(Gtk::Widget& widget) {
    const Gtk::Allocation a = widget.get_allocation();
    const std::string command =
        pointerMoveCommand(widget, a.get_width() / 2, a.get_height() / 2) + " click 1";
    return std::system(command.c_str()) == 0;
}

// The pointer moves through the X server from a third to the middle of `widget`, as a user's
// hand does: the window under it gets the moves.
inline bool pointerSweep(Gtk::Widget& widget) {
    const Gtk::Allocation a = widget.get_allocation();
    const std::string command = pointerMoveCommand(widget, a.get_width() / 3, a.get_height() / 3) +
                                " && " +
                                pointerMoveCommand(widget, a.get_width() / 2, a.get_height() / 2);
    return std::system(command.c_str()) == 0;
}

}  // namespace valdora::testing
