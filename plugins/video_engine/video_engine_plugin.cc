#include "plugins/video_engine/video_engine_plugin.h"

extern "C" void video_engine_plugin_register_with_registrar(valdora::engine::PluginRegistrar* registrar) {
    registrar->markRegistered();
}
