// Whether the labels on the theme's amber buttons can be read: for the widget tests of every
// screen that shows such a button.
#pragma once

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/gtk_test_env.h"

namespace valdora::testing {

// The relative luminance of a colour, and the contrast of two colours (1 to 21).
inline double luminance(const GdkRGBA& c) {
    auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}
inline double contrast(const GdkRGBA& a, const GdkRGBA& b) {
    double la = luminance(a);
    double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every button under `root` drawn with the theme's amber fill whose label does not stand out of
// the fill (contrast below 4.5 to 1), in its normal state and while it has the keyboard focus;
// each as its text and the state, for a failure message. Animations are off, so a state shows
// at once.
inline std::vector<std::string> illegibleAmberButtons(Gtk::Widget& root) {
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    auto fill = [](Gtk::Widget& w) {
        GdkRGBA* colour = nullptr;
        GtkStyleContext* context = gtk_widget_get_style_context(w.gobj());
        gtk_style_context_get(context, gtk_style_context_get_state(context), "background-color",
                              &colour, nullptr);
        GdkRGBA value = *colour;
        gdk_rgba_free(colour);
        return value;
    };
    auto amber = [](const GdkRGBA& c) {
        return c.alpha > 0.9 && c.red > 0.95 && c.green > 0.7 && c.green < 0.82 && c.blue < 0.15;
    };
    std::vector<Gtk::Button*> buttons;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        if (auto* button = dynamic_cast<Gtk::Button*>(&w); button && w.get_is_drawable()) {
            buttons.push_back(button);
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&w)) {
            for (Gtk::Widget* child : container->get_children()) {
                walk(*child);
            }
        }
    };
    walk(root);
    std::vector<std::string> faults;
    auto check = [&](Gtk::Button& button, const char* state) {
        GdkRGBA background = fill(button);
        if (!amber(background)) {
            return;
        }
        std::function<void(Gtk::Widget&)> labels = [&](Gtk::Widget& w) {
            if (auto* label = dynamic_cast<Gtk::Label*>(&w)) {
                GdkRGBA colour;
                GtkStyleContext* context = gtk_widget_get_style_context(w.gobj());
                gtk_style_context_get_color(context, gtk_style_context_get_state(context), &colour);
                if (contrast(colour, background) < 4.5) {
                    faults.push_back("\"" + label->get_text() + "\" " + state);
                }
            }
            if (auto* container = dynamic_cast<Gtk::Container*>(&w)) {
                for (Gtk::Widget* child : container->get_children()) {
                    labels(*child);
                }
            }
        };
        labels(button);
    };
    for (Gtk::Button* button : buttons) {
        check(*button, "normal");
        if (button->get_can_focus() && button->is_sensitive()) {
            button->grab_focus();
            pumpFor(30);
            check(*button, "focused");
        }
    }
    return faults;
}

}  // namespace valdora::testing
