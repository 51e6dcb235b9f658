// Native plug-in "system_volume": the volume level of the program's own players.
#pragma once

#include "engine/plugin_registry.h"

extern "C" void system_volume_plugin_register_with_registrar(
    valdora::engine::PluginRegistrar* registrar);
