// Native plug-in "window_manager": full screen of the application window.
#pragma once

#include "engine/plugin_registry.h"

extern "C" void window_manager_plugin_register_with_registrar(
    valdora::engine::PluginRegistrar* registrar);
