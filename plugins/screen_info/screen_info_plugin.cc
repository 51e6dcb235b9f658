/*
 * Answers monitor queries by walking the default GDK display afresh on each call, and gives the
 * engine one shared service object at registration.
 */
#include "plugins/screen_info/screen_info_plugin.h"

#include "engine/plugin_services.h"

namespace valdora::plugins {
namespace {

class ScreenInfoService : public engine::ScreenInfo {
public:
    std::vector<engine::MonitorGeometry> monitors() override {
        std::vector<engine::MonitorGeometry> result;
        auto display = Gdk::Display::get_default();
        // Without a default display the list comes back empty, so callers must cope with zero
        // monitors.
        if (!display) {
            return result;
        }
        for (int i = 0; i < display->get_n_monitors(); ++i) {
            auto monitor = display->get_monitor(i);
            Gdk::Rectangle area;
            // GDK reports application pixels: an area 1920 wide at scale factor 2 covers 3840
            // device pixels.
            monitor->get_geometry(area);
            result.push_back({area.get_x(), area.get_y(), area.get_width(), area.get_height(),
                              monitor->get_scale_factor()});
        }
        return result;
    }
};

}  // namespace
}  // namespace valdora::plugins

extern "C" void screen_info_plugin_register_with_registrar(
    valdora::engine::PluginRegistrar* registrar) {
    registrar->provide(std::make_shared<valdora::plugins::ScreenInfoService>());
}
