// Registers the native plug-ins with the engine view's registry, in their fixed order.
#pragma once

#include "engine/plugin_registry.h"

void register_plugins(valdora::engine::PluginRegistry* registry);
