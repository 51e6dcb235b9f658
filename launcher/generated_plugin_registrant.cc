/*
 * Connects five plugins to the engine. For each one, register_plugins() gets a registrar from the
 * registry and passes its raw pointer to the plugin's register function, with the video engine
 * first. The function keeps all five registrars until the last plugin is registered.
 */
#include "launcher/generated_plugin_registrant.h"

#include "engine/plugin_services.h"
#include "plugins/screen_info/screen_info_plugin.h"
#include "plugins/system_volume/system_volume_plugin.h"
#include "plugins/video_engine/video_engine_plugin.h"
#include "plugins/video_output/video_output_plugin.h"
#include "plugins/window_manager/window_manager_plugin.h"

void register_plugins(valdora::engine::PluginRegistry* registry) {
    using namespace valdora::engine;
    auto videoEngine = registry->registrarFor(kVideoEnginePlugin);
    video_engine_plugin_register_with_registrar(videoEngine.get());
    auto videoOutput = registry->registrarFor(kVideoOutputPlugin);
    video_output_plugin_register_with_registrar(videoOutput.get());
    auto screenInfo = registry->registrarFor(kScreenInfoPlugin);
    screen_info_plugin_register_with_registrar(screenInfo.get());
    auto systemVolume = registry->registrarFor(kSystemVolumePlugin);
    system_volume_plugin_register_with_registrar(systemVolume.get());
    auto windowManager = registry->registrarFor(kWindowManagerPlugin);
    window_manager_plugin_register_with_registrar(windowManager.get());
    // Released in reverse order of creation, the same order in which the locals would be destroyed
    // at the end.
    windowManager.reset();
    systemVolume.reset();
    screenInfo.reset();
    videoOutput.reset();
    videoEngine.reset();
}
