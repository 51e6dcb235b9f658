#include "plugins/screen_info/screen_info_plugin.h"

extern "C" void screen_info_plugin_register_with_registrar(valdora::engine::PluginRegistrar* registrar) {
    registrar->markRegistered();
}
