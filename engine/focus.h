// Keyboard focus: the theme's focus styles and moving the focus between controls by direction.
#pragma once

#include <gtkmm.h>

#include "engine/key_actions.h"

namespace valdora::engine {

// Style classes of the theme's amber focus highlight; each animates over 150 ms. A widget shows
// them while it has the focus, or while it carries `kFocusedClass` (for an element whose focus
// sits on a descendant).
inline constexpr const char* kFocusRingClass = "valdora-focus-ring";
inline constexpr const char* kFocusFillClass = "valdora-focus-fill";
inline constexpr const char* kFocusTextClass = "valdora-focus-text";
inline constexpr const char* kFocusedClass = "valdora-focused";

enum FocusStyle : unsigned {
    FocusRing = 1u << 0,
    FocusFill = 1u << 1,
    FocusText = 1u << 2,
};

void addFocusStyles(Gtk::Widget& widget, unsigned styles);
void showFocused(Gtk::Widget& widget, bool focused);

// Moves the keyboard focus of the window holding `inside` to the nearest control in the
// direction of `action` (Up, Down, Left, Right). Returns false for other actions and where no
// control lies that way.
bool moveFocus(Gtk::Widget& inside, KeyAction action);

// Each time `control` is mapped while the keyboard focus lies outside `area` (on nothing, or on
// a route that has gone), `control` takes it: a view opens with its first useful control
// focused. An entry keeps its text unselected.
void focusWhenShown(Gtk::Widget& control, Gtk::Widget& area);

// Makes `scroller` keep the focused control inside `content` in view.
void scrollToFocus(Gtk::ScrolledWindow& scroller, Gtk::Container& content);

}  // namespace valdora::engine
