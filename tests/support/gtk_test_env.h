// Shared helpers of the widget tests: GTK start-up, running the main loop for a while, and
// window activation beside the key and pointer events of virtual_list_events.h.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/support/virtual_list_events.h"

namespace valdora::testing {

inline bool startGtk() {
    static bool ok = [] {
        bool started = gtk_init_check(nullptr, nullptr);
        Gtk::Main::init_gtkmm_internals();
        return started;
    }();
    return ok;
}

// Runs the main loop until `done` holds or `timeoutMs` passes; returns `done()`.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(2000);
        }
    }
    return done();
}

inline void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

// Without a window manager no window becomes active by itself; an active window is what moves
// the focus of a control that already has it, so the tests make theirs active.
inline void activate(Gtk::Window& window) {
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->focus_change.send_event = TRUE;
    event->focus_change.in = TRUE;
    GdkDisplay* display = gdk_display_get_default();
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// The text of a label, or of the label inside a button or other single-child container.
inline std::string textOf(Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        return label->get_text();
    }
    if (auto* bin = dynamic_cast<Gtk::Bin*>(&widget); bin && bin->get_child()) {
        return textOf(*bin->get_child());
    }
    return {};
}

// The first widget of the tree under `root`, itself included, that `match` accepts.
inline Gtk::Widget* findWidget(Gtk::Widget& root, const std::function<bool(Gtk::Widget&)>& match) {
    if (match(root)) {
        return &root;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = findWidget(*child, match)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The button showing `text`.
inline Gtk::Button* findButton(Gtk::Widget& root, const std::string& text) {
    return dynamic_cast<Gtk::Button*>(findWidget(
        root, [&](Gtk::Widget& w) { return dynamic_cast<Gtk::Button*>(&w) && textOf(w) == text; }));
}

}  // namespace valdora::testing
