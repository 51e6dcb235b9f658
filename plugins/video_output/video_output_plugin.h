// Native plug-in "video_output": a GtkGLArea that draws one player's libmpv render context.
#pragma once

#include "engine/plugin_registry.h"

extern "C" void video_output_plugin_register_with_registrar(
    valdora::engine::PluginRegistrar* registrar);
