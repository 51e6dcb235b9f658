/*
 * Applies focus style classes and steers GTK's own keyboard focus. The class helpers change only
 * how a widget looks, while moveFocus() and focusWhenShown() act on the toplevel window that holds
 * the widget. The handler and adjustments installed here keep working after the call returns.
 */
#include "engine/focus.h"

namespace valdora::engine {

void addFocusStyles(Gtk::Widget& widget, unsigned styles) {
    auto context = widget.get_style_context();
    // Each bit is tested by itself, so styles combine. A bit that is not set does not remove a
    // class added earlier.
    if (styles & FocusRing) {
        context->add_class(kFocusRingClass);
    }
    if (styles & FocusFill) {
        context->add_class(kFocusFillClass);
    }
    if (styles & FocusText) {
        context->add_class(kFocusTextClass);
    }
}

void showFocused(Gtk::Widget& widget, bool focused) {
    auto context = widget.get_style_context();
    if (focused) {
        context->add_class(kFocusedClass);
    } else {
        context->remove_class(kFocusedClass);
    }
}

bool moveFocus(Gtk::Widget& inside, KeyAction action) {
    Gtk::DirectionType direction;
    switch (action) {
        case KeyAction::Up:
            direction = Gtk::DIR_UP;
            break;
        case KeyAction::Down:
            direction = Gtk::DIR_DOWN;
            break;
        case KeyAction::Left:
            direction = Gtk::DIR_LEFT;
            break;
        case KeyAction::Right:
            direction = Gtk::DIR_RIGHT;
            break;
        default:
            return false;
    }
    // A widget not yet placed in a window has some other toplevel, so the cast gives null and the
    // result is false.
    auto* window = dynamic_cast<Gtk::Window*>(inside.get_toplevel());
    return window && window->child_focus(direction);
}

void focusWhenShown(Gtk::Widget& control, Gtk::Widget& area) {
    // Both widgets are captured by reference, so `area` has to stay alive for as long as `control`
    // can be mapped.
    control.signal_map().connect([&control, &area] {
        auto* window = dynamic_cast<Gtk::Window*>(control.get_toplevel());
        Gtk::Widget* focus = window ? window->get_focus() : nullptr;
        // is_ancestor() does not count the widget itself, hence the separate comparison with
        // `area`.
        if (!window || (focus && (focus == &area || focus->is_ancestor(area)))) {
            return;
        }
        if (auto* entry = dynamic_cast<Gtk::Entry*>(&control)) {
            entry->grab_focus_without_selecting();
        } else {
            control.grab_focus();
        }
    });
}

void scrollToFocus(Gtk::ScrolledWindow& scroller, Gtk::Container& content) {
    content.set_focus_vadjustment(scroller.get_vadjustment());
    content.set_focus_hadjustment(scroller.get_hadjustment());
}

}  // namespace valdora::engine
