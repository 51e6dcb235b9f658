/*
 * Forms the root widget: it loads the style sheet, then places a single navigator inside itself
 * and pushes the start-up route. A language change makes the navigator rebuild its screens, so
 * their texts are fetched again.
 */
#include "app/core/ui/valdora_app.h"

#include "app/routes.h"
#include "app/widgets/download_dialogs.h"
#include "platform/log.h"

namespace valdora::core {

namespace {
constexpr const char* kThemeResource = "/org/valdora/valdora_iptv_player/theme.css";
}  // namespace

void ValdoraApp::applyTheme() {
    static bool applied = false;
    auto screen = Gdk::Screen::get_default();
    if (applied || !screen) {
        return;
    }
    // Set before loading, so the theme is tried once per process and a failed load is not
    // repeated. Without a screen the flag stays false and a later call can still apply it.
    applied = true;
    if (auto settings = Gtk::Settings::get_default()) {
        settings->property_gtk_application_prefer_dark_theme() = true;
    }
    auto provider = Gtk::CssProvider::create();
    try {
        provider->load_from_resource(kThemeResource);
    } catch (const Glib::Error& error) {
        platform::log("[Theme] Tema yüklenemedi: " + std::string(error.what()));
        return;
    }
    Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

ValdoraApp::ValdoraApp() {
    applyTheme();
    widgets::installDownloadWakeLock();
    get_style_context()->add_class("valdora-root");
    get_accessible()->set_name(kTitle);
    set_hexpand(true);
    set_vexpand(true);
    // The screens stand on the screen background; the view behind them is black.
    m_navigator.get_style_context()->add_class("valdora-screens");
    add(m_navigator);
    m_navigator.show();
    m_navigator.push(routes::startup());
    m_languageListener =
        base::appLanguage().listen([this](const std::string&) { m_navigator.rebuildAll(); });
}

}  // namespace valdora::core
