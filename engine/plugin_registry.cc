/*
 * Looks a registrar up by name, creating it on the first request, when the name also joins the
 * order list.
 */
#include "engine/plugin_registry.h"

namespace valdora::engine {

std::shared_ptr<PluginRegistrar> PluginRegistry::registrarFor(const std::string& name) {
    auto& slot = m_registrars[name];
    if (!slot) {
        slot = std::make_shared<PluginRegistrar>(name, m_view);
        m_order.push_back(name);
    }
    return slot;
}

}  // namespace valdora::engine
