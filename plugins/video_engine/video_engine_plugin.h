// Native plug-in "video_engine": makes libmpv available to the process.
#pragma once

#include "engine/plugin_registry.h"

extern "C" void video_engine_plugin_register_with_registrar(
    valdora::engine::PluginRegistrar* registrar);
