// A window holding a navigator with one empty route, the way the application's window holds
// its screens, for widget tests that open screens and dialogs over a route.
#pragma once

#include <gtkmm.h>

#include <memory>

#include "engine/navigator.h"
#include "tests/support/gtk_test_env.h"

namespace valdora::testing {

struct RouteWindow {
    RouteWindow(int width, int height) {
        root.get_style_context()->add_class("valdora-root");
        root.add(navigator);
        window.add(root);
        window.set_default_size(width, height);
        auto screen = std::make_unique<engine::Screen>();
        route = screen.get();
        navigator.push(std::move(screen));
        window.show_all();
        pumpFor(30);
        activate(window);
    }

    Gtk::Window window;
    Gtk::Overlay root;
    engine::Navigator navigator;
    engine::Screen* route = nullptr;
};

}  // namespace valdora::testing
