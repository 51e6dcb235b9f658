/*
 * Holds one in-memory volume level that starts at full, and registers it with the engine as a
 * shared service.
 */
#include "plugins/system_volume/system_volume_plugin.h"

#include <algorithm>
#include <cmath>

#include "engine/plugin_services.h"

namespace valdora::plugins {
namespace {

// Players listen to the level; no system mixer is touched.
class SystemVolumeService : public engine::SystemVolume {
public:
    platform::Notifier<double>& level() override { return m_level; }
    void setLevel(double level) override {
        // NaN and the infinities keep the current level, because clamping would let NaN through;
        // 1.7 becomes 1.0 and -0.2 becomes 0.0.
        m_level.set(std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : m_level.value());
    }

private:
    platform::Notifier<double> m_level{1.0};
};

}  // namespace
}  // namespace valdora::plugins

extern "C" void system_volume_plugin_register_with_registrar(
    valdora::engine::PluginRegistrar* registrar) {
    registrar->provide(std::make_shared<valdora::plugins::SystemVolumeService>());
}
