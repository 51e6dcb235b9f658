/*
 * Brings the application up in one ordered coroutine and handles F11 for the whole window. Missing
 * or failing video and window services are logged and start-up goes on. The language and the TMDB
 * settings are settled before the root widget is created, because creating it pushes the first
 * route. The key handlers turn GTK events into phases through one shared filter, and a key-down of
 * F11 starts the full-screen toggle.
 */
#include "app/core/ui/startup.h"

#include <glib.h>

#include <clocale>
#include <exception>
#include <string>

#include "app/core/tmdb_lookup.h"
#include "app/core/ui/valdora_app.h"
#include "app/widgets/app_host.h"
#include "engine/plugin_services.h"
#include "platform/log.h"
#include "platform/settings_store.h"

namespace valdora::core {

namespace {

void initialiseVideoEngine() {
    auto engine = widgets::plugin<engine::VideoEngine>(engine::kVideoEnginePlugin);
    if (!engine || !engine->initialize()) {
        platform::log("[Player] Video motoru hazırlanamadı");
    }
}

platform::Task<void> initialiseWindowControl() {
    auto windowManager = widgets::plugin<engine::WindowManager>(engine::kWindowManagerPlugin);
    if (!windowManager) {
        platform::log("[Window] Pencere denetimi yok");
        co_return;
    }
    try {
        co_await windowManager->ensureInitialized();
    } catch (const std::exception& error) {
        platform::log(std::string("[Window] Pencere denetimi hazırlanamadı: ") + error.what());
    }
}

// If settling through the store throws anything, the language is chosen from the system's alone
// and set for this run, so start-up still has one.
void settleLanguage() {
    std::optional<std::string> system = systemLanguage();
    try {
        settleInterfaceLanguage(platform::settings(), system);
    } catch (...) {
        base::appLanguage().set(chooseLanguage(std::nullopt, system));
    }
}

}  // namespace

platform::Task<void> main() {
    // gtkmm must have its wrapper types registered before any widget is wrapped or created.
    Gtk::Main::init_gtkmm_internals();
    initialiseVideoEngine();
    setupHttpOverrides();
    co_await initialiseWindowControl();
    engine::View* view = widgets::hostView();
    // get_toplevel gives the widget itself when it stands in no window; the cast then yields null
    // and no key handler is installed.
    if (auto* window = view ? dynamic_cast<Gtk::Window*>(view->get_toplevel()) : nullptr) {
        installGlobalKeyHandler(*window);
    }
    loadVodGridColumns();
    settleLanguage();
    core::applyTmdbEnvironment(platform::settings(), [](const char* name) {
        return static_cast<const char*>(g_getenv(name));
    });
    // The toolkit's own texts are English; every text of the application comes from `t`.
    std::setlocale(LC_MESSAGES, "C");
    if (view) {
        view->setRoot(*Gtk::manage(new ValdoraApp()));
    }
}

platform::Task<void> toggleWindowFullScreen() {
    std::string failure;
    try {
        // The current state is asked for on each toggle, not remembered, so a change made by other
        // means is respected. A missing plugin is thrown to share the logging below.
        auto windowManager = widgets::plugin<engine::WindowManager>(engine::kWindowManagerPlugin);
        if (!windowManager) {
            throw std::runtime_error("pencere denetimi yok");
        }
        bool fullScreen = co_await windowManager->isFullScreen();
        co_await windowManager->setFullScreen(!fullScreen);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty()) {
        platform::log("[Window] Tam ekran değiştirilemedi: " + failure);
    }
}

bool _handleGlobalHardwareKey(const HardwareKeyEvent& event) {
    // Returning false lets GTK pass the event on to the focused widget; true stops it here.
    if (event.phase != KeyPhase::Down || event.keyval != GDK_KEY_F11) {
        return false;
    }
    // A signal handler must answer at once, so the toggle runs detached; it logs its own failures.
    toggleWindowFullScreen().detach();
    return true;
}

void installGlobalKeyHandler(Gtk::Window& window) {
    // Static, so the captureless handlers can share it for as long as the process runs.
    static KeyRepeatFilter filter;
    // Connected before the window's own handler, which hands keys to the focused widget.
    window.signal_key_press_event().connect(
        [](GdkEventKey* key) {
            return _handleGlobalHardwareKey({filter.press(key->hardware_keycode), key->keyval});
        },
        false);
    window.signal_key_release_event().connect(
        [](GdkEventKey* key) {
            return _handleGlobalHardwareKey({filter.release(key->hardware_keycode), key->keyval});
        },
        false);
    // A key let go while another window has the focus sends no release here, so the filter is
    // cleared when the focus leaves.
    window.signal_focus_out_event().connect(
        [](GdkEventFocus*) {
            filter.reset();
            return false;
        },
        false);
}

}  // namespace valdora::core
