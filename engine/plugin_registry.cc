#include "engine/plugin_registry.h"

namespace valdora::engine {

PluginRegistrar* PluginRegistry::registrarFor(const std::string& name) {
    auto& slot = m_registrars[name];
    if (!slot) {
        slot = std::make_unique<PluginRegistrar>(name);
        m_order.push_back(name);
    }
    return slot.get();
}

}  // namespace valdora::engine
