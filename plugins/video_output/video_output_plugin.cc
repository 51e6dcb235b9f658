/*
 * Draws the pictures of a libmpv player into a GTK OpenGL area. Realizing the widget creates the
 * libmpv render context, and unrealizing it frees that context. When libmpv has news, its callback
 * posts an idle to the main loop; the idle asks whether a frame is due and queues a redraw, which
 * renders into the area's framebuffer. The two threads meet only in a small shared link that can
 * outlive the widget. The mpv handle is borrowed and must stay valid while the render context
 * exists.
 */
#include "plugins/video_output/video_output_plugin.h"

// gtkmm before the X11 headers, whose macros clash with its names.
#include "engine/plugin_services.h"

#include <epoxy/gl.h>
#include <gdk/gdk.h>
#include <mpv/client.h>
#include <mpv/render_gl.h>
#ifdef GDK_WINDOWING_X11
#include <epoxy/glx.h>
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <epoxy/egl.h>
#include <gdk/gdkwayland.h>
#endif

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "platform/callback_guard.h"
#include "platform/log.h"

namespace valdora::plugins {
namespace {

// libmpv looks up its OpenGL functions through this. The lookup must match the backend GTK chose
// at run time, EGL on Wayland or GLX on X11, since one build can hold both; another backend yields
// null.
void* glProcAddress(void*, const char* name) {
    GdkDisplay* display = gdk_display_get_default();
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
        return reinterpret_cast<void*>(eglGetProcAddress(name));
    }
#endif
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_DISPLAY(display)) {
        return reinterpret_cast<void*>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    }
#endif
    (void)display;
    return nullptr;
}

// Needs the GL context to be current. A missing renderer string counts as hardware.
bool softwareRenderer() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) {
        return false;
    }
    std::string name(renderer);
    return name.find("llvmpipe") != std::string::npos ||
           name.find("softpipe") != std::string::npos || name.find("Software") != std::string::npos;
}

// What libmpv's render thread may touch: it only raises a flag and posts one idle.
struct RenderLink : std::enable_shared_from_this<RenderLink> {
    // True from the first update until its idle runs, so a burst of updates costs one idle.
    std::atomic<bool> pending{false};
    // Main loop only.
    mpv_render_context* context = nullptr;
    Gtk::GLArea* area = nullptr;
};

class MpvVideoView : public Gtk::GLArea {
public:
    explicit MpvVideoView(mpv_handle* handle)
        : m_handle(handle), m_link(std::make_shared<RenderLink>()) {
        m_link->area = this;
        set_hexpand(true);
        set_vexpand(true);
        set_has_alpha(false);
    }

    ~MpvVideoView() override { m_link->area = nullptr; }

protected:
    void on_realize() override {
        Gtk::GLArea::on_realize();
        // The GL calls below, and those libmpv makes while creating its context, act on the
        // current context.
        make_current();
        if (has_error()) {
            platform::log("[Video] OpenGL bağlamı oluşturulamadı");
            return;
        }
        if (softwareRenderer()) {
            // Has to come before the render context is created, since libmpv loads the interop at
            // that moment.
            mpv_set_option_string(m_handle, "gpu-hwdec-interop", "no");
        }
        mpv_opengl_init_params glInit{glProcAddress, nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context* context = nullptr;
        int rc = mpv_render_context_create(&context, m_handle, params);
        // After a failure the link keeps its null context, and on_render paints plain black.
        if (rc < 0) {
            platform::log(std::string("[Video] Görüntü bağlamı oluşturulamadı: ") +
                          mpv_error_string(rc));
            return;
        }
        m_link->context = context;
        // libmpv keeps this bare pointer until the context is freed, so the link must live at
        // least that long.
        mpv_render_context_set_update_callback(context, &MpvVideoView::onUpdate, m_link.get());
    }

    void on_unrealize() override {
        if (auto* context = m_link->context) {
            m_link->context = nullptr;
            // Freeing deletes GL objects, so the context must be current; the base class drops it
            // afterwards.
            make_current();
            // Blocks until libmpv has left its callbacks; none come afterwards.
            mpv_render_context_free(context);
        }
        Gtk::GLArea::on_unrealize();
    }

    bool on_render(const Glib::RefPtr<Gdk::GLContext>&) override {
        if (!m_link->context) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            return true;
        }
        GLint framebuffer = 0;
        // GtkGLArea draws into a framebuffer object of its own, so the target is asked for, not
        // taken to be 0.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        int scale = get_scale_factor();
        // libmpv wants device pixels: an allocation of 640x360 at scale 2 becomes 1280x720. The
        // last 0 leaves the internal format unspecified.
        mpv_opengl_fbo fbo{static_cast<int>(framebuffer), get_allocated_width() * scale,
                           get_allocated_height() * scale, 0};
        // OpenGL counts rows from the bottom; without the flip the picture would be upside down.
        int flipY = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_link->context, params);
        return true;
    }

private:
    // Runs on a libmpv thread.
    static void onUpdate(void* data) {
        auto* link = static_cast<RenderLink*>(data);
        // Test and set in one step: if the flag was already up, the queued idle covers this update
        // too.
        if (link->pending.exchange(true)) {
            return;
        }
        // At idle priority a new frame waits for input and painting, and the other idles of
        // the main loop (the toolkit's focus announcements among them) run beside it: a picture
        // that takes a whole frame to draw never starves them.
        platform::guarded("video frame", [link] {
            g_idle_add_full(
                G_PRIORITY_DEFAULT_IDLE, &MpvVideoView::onUpdateIdle,
                new std::shared_ptr<RenderLink>(link->shared_from_this()),
                [](gpointer p) { delete static_cast<std::shared_ptr<RenderLink>*>(p); });
        });
    }

    // The idle holds the link, so a view gone in the meantime only leaves a no-op behind.
    static gboolean onUpdateIdle(gpointer data) {
        auto& link = *static_cast<std::shared_ptr<RenderLink>*>(data);
        // Lowered before libmpv is asked, so an update that arrives during the query posts a new
        // idle and is not lost.
        link->pending = false;
        if (link->context && link->area &&
            (mpv_render_context_update(link->context) & MPV_RENDER_UPDATE_FRAME)) {
            link->area->queue_render();
        }
        return G_SOURCE_REMOVE;
    }

    mpv_handle* m_handle;
    std::shared_ptr<RenderLink> m_link;
};

class VideoOutputService : public engine::VideoOutput {
public:
    std::unique_ptr<Gtk::Widget> createView(mpv_handle* handle) override {
        return std::make_unique<MpvVideoView>(handle);
    }
};

}  // namespace
}  // namespace valdora::plugins

extern "C" void video_output_plugin_register_with_registrar(
    valdora::engine::PluginRegistrar* registrar) {
    registrar->provide(std::make_shared<valdora::plugins::VideoOutputService>());
}
