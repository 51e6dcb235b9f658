#include "plugins/system_volume/system_volume_plugin.h"

extern "C" void system_volume_plugin_register_with_registrar(valdora::engine::PluginRegistrar* registrar) {
    registrar->markRegistered();
}
