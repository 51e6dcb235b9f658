// Shared helpers of the widget tests: GTK start-up and running the main loop for a while.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>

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

}  // namespace valdora::testing
