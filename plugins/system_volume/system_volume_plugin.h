// Native plug-in "system_volume": registers itself with the engine's plug-in registry.
#pragma once

#include "engine/plugin_registry.h"

extern "C" void system_volume_plugin_register_with_registrar(valdora::engine::PluginRegistrar* registrar);
