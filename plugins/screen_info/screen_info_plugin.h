// Native plug-in "screen_info": registers itself with the engine's plug-in registry.
#pragma once

#include "engine/plugin_registry.h"

extern "C" void screen_info_plugin_register_with_registrar(valdora::engine::PluginRegistrar* registrar);
