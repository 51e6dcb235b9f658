// Native plug-in "screen_info": monitor geometry and scale factor.
#pragma once

#include "engine/plugin_registry.h"

extern "C" void screen_info_plugin_register_with_registrar(
    valdora::engine::PluginRegistrar* registrar);
