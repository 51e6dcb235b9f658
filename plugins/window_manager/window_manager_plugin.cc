/*
 * Switches the application's top-level window in and out of full screen and reports its state.
 * Each call finds the window again through the engine's view and reads the state from GDK, so
 * changes made outside this class are seen too. The view is a borrowed pointer and must outlive
 * the service.
 */
#include "plugins/window_manager/window_manager_plugin.h"

#include <stdexcept>

#include "engine/plugin_services.h"
#include "engine/view.h"

namespace valdora::plugins {
namespace {

class WindowManagerService : public engine::WindowManager {
public:
    explicit WindowManagerService(engine::View* view) : m_view(view) {}

    platform::Task<void> ensureInitialized() override {
        // Called for its exception alone: the task fails when there is no window.
        window();
        co_return;
    }

    platform::Task<bool> isFullScreen() override { co_return currentlyFullScreen(window()); }

    platform::Task<void> setFullScreen(bool fullScreen) override {
        Gtk::Window& win = window();
        if (fullScreen) {
            win.fullscreen();
        } else {
            win.unfullscreen();
        }
        // The window manager answers asynchronously; the state is read back, not assumed.
        for (int waited = 0; currentlyFullScreen(win) != fullScreen; waited += kPollMs) {
            // The state is tested first, so a window already in the wanted state returns without a
            // sleep; otherwise 3000 / 20 = 150 sleeps pass before the throw.
            if (waited >= kDeadlineMs) {
                throw std::runtime_error(fullScreen ? "pencere tam ekrana geçmedi"
                                                    : "pencere tam ekrandan çıkmadı");
            }
            co_await platform::sleepFor(kPollMs);
        }
    }

private:
    static constexpr int kPollMs = 20;
    static constexpr int kDeadlineMs = 3000;

    Gtk::Window& window() {
        // For a view not yet placed in a window, get_toplevel() gives a widget that is no window,
        // and the cast turns it into null.
        auto* toplevel = m_view ? dynamic_cast<Gtk::Window*>(m_view->get_toplevel()) : nullptr;
        if (!toplevel) {
            throw std::runtime_error("uygulama penceresi yok");
        }
        return *toplevel;
    }

    static bool currentlyFullScreen(Gtk::Window& win) {
        // Before the widget is realized there is no GDK window, which counts as not full screen.
        auto gdkWindow = win.get_window();
        return gdkWindow && (gdkWindow->get_state() & Gdk::WINDOW_STATE_FULLSCREEN);
    }

    engine::View* m_view;
};

}  // namespace
}  // namespace valdora::plugins

extern "C" void window_manager_plugin_register_with_registrar(
    valdora::engine::PluginRegistrar* registrar) {
    registrar->provide(std::make_shared<valdora::plugins::WindowManagerService>(registrar->view()));
}
