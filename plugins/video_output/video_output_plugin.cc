#include "plugins/video_output/video_output_plugin.h"

extern "C" void video_output_plugin_register_with_registrar(valdora::engine::PluginRegistrar* registrar) {
    registrar->markRegistered();
}
