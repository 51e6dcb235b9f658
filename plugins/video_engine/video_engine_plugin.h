// Native plug-in "video_engine": registers itself with the engine's plug-in registry.
#pragma once

#include "engine/plugin_registry.h"

extern "C" void video_engine_plugin_register_with_registrar(valdora::engine::PluginRegistrar* registrar);
