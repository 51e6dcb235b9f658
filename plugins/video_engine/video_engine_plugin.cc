#include "plugins/video_engine/video_engine_plugin.h"

#include <mpv/client.h>

#include <clocale>

#include "engine/plugin_services.h"

namespace valdora::plugins {
namespace {

class VideoEngineService : public engine::VideoEngine {
public:
    bool initialize() override {
        // libmpv parses and prints numbers with the C library and refuses any other
        // LC_NUMERIC; GTK sets the whole locale when it starts.
        std::setlocale(LC_NUMERIC, "C");
        return (mpv_client_api_version() >> 16) == (MPV_CLIENT_API_VERSION >> 16);
    }
};

}  // namespace
}  // namespace valdora::plugins

extern "C" void video_engine_plugin_register_with_registrar(
    valdora::engine::PluginRegistrar* registrar) {
    registrar->provide(std::make_shared<valdora::plugins::VideoEngineService>());
}
