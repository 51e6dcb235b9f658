// The services of the five native plug-ins, as the application sees them, and their names.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/plugin_registry.h"
#include "platform/notifier.h"
#include "platform/task.h"

struct mpv_handle;

namespace valdora::engine {

inline constexpr const char* kVideoEnginePlugin = "video_engine";
inline constexpr const char* kVideoOutputPlugin = "video_output";
inline constexpr const char* kScreenInfoPlugin = "screen_info";
inline constexpr const char* kSystemVolumePlugin = "system_volume";
inline constexpr const char* kWindowManagerPlugin = "window_manager";

// libmpv for the process.
class VideoEngine : public PluginService {
public:
    // Makes libmpv usable by every player created afterwards; false when the library linked
    // at run time does not speak the client API this program was built against.
    virtual bool initialize() = 0;
};

// Draws the pictures of one player into a widget; GTK widgets can be stacked above it.
class VideoOutput : public PluginService {
public:
    // A view bound to `handle`, which must outlive it. The render context lives while the view
    // is realised and is freed when it is unrealised.
    virtual std::unique_ptr<Gtk::Widget> createView(mpv_handle* handle) = 0;
};

struct MonitorGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int scaleFactor = 1;
};

class ScreenInfo : public PluginService {
public:
    virtual std::vector<MonitorGeometry> monitors() = 0;
};

// One volume level (0..1) shared by the program's own players; the system mixer is untouched.
class SystemVolume : public PluginService {
public:
    virtual platform::Notifier<double>& level() = 0;
    // Clamped to 0..1.
    virtual void setLevel(double level) = 0;
};

// Full screen of the application window.
class WindowManager : public PluginService {
public:
    // Ready once the view sits in its top-level window; throws when it does not.
    virtual platform::Task<void> ensureInitialized() = 0;
    virtual platform::Task<bool> isFullScreen() = 0;
    // Completes once the window reports the new state; throws when it does not follow.
    virtual platform::Task<void> setFullScreen(bool fullScreen) = 0;
};

}  // namespace valdora::engine
