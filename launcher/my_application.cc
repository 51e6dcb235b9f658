// gtkmm before the X11 headers, whose macros clash with its names.
#include "engine/view.h"

#include "launcher/my_application.h"

#include <clocale>
#include <memory>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "app/base/app_info.h"
#include "app/core/startup_launch.h"
#include "launcher/generated_plugin_registrant.h"

namespace {
// Reverse-domain identifier; its last word is the program's name.
constexpr const char* kApplicationId = "org.valdora.valdora_iptv_player";
}  // namespace

struct _MyApplication {
    GtkApplication parent_instance;
    // Owned by this object and freed with g_strfreev; null until the command line is read, since
    // GObject zeroes a new instance.
    char** entrypoint_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

static void first_frame_cb(MyApplication* self, valdora::engine::View* view) {
    (void)self;
    // Nothing else here shows the window, so it stays hidden until the view reports its first
    // frame.
    gtk_widget_show(gtk_widget_get_toplevel(GTK_WIDGET(view->gobj())));
}

static bool window_wants_header_bar(GtkWindow* window) {
    GdkScreen* screen = gtk_window_get_screen(window);
    bool x11 = false;
    const char* wmName = "";
#ifdef GDK_WINDOWING_X11
    // A build with X11 support can still run on Wayland, so the screen's type is checked before
    // the X11-only call.
    if (screen && GDK_IS_X11_SCREEN(screen)) {
        x11 = true;
        wmName = gdk_x11_screen_get_window_manager_name(screen);
    }
#endif
    return valdora::core::useHeaderBar(screen != nullptr, x11, wmName ? wmName : "");
}

static void my_application_activate(GApplication* application) {
    MyApplication* self = MY_APPLICATION(application);
    // GTK takes over the user's locale as it starts, and libmpv needs '.' as the decimal point, so
    // this comes after start-up and before the view is made.
    std::setlocale(LC_NUMERIC, "C");

    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));
    const char* title = valdora::base::kProgramName.data();
    if (window_wants_header_bar(window)) {
        GtkHeaderBar* headerBar = GTK_HEADER_BAR(gtk_header_bar_new());
        gtk_widget_show(GTK_WIDGET(headerBar));
        gtk_header_bar_set_title(headerBar, title);
        gtk_header_bar_set_show_close_button(headerBar, TRUE);
        gtk_window_set_titlebar(window, GTK_WIDGET(headerBar));
    } else {
        gtk_window_set_title(window, title);
    }
    gtk_window_set_default_size(window, 1280, 720);

    auto project = std::make_shared<valdora::engine::Project>();
    project->setEntrypointArguments(self->entrypoint_arguments);

    valdora::engine::View* view = valdora::engine::View::create(project);
    view->setBackground(Gdk::RGBA("#000000"));
    view->show();
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view->gobj()));

    // Connected before the view is realized, so the first frame cannot pass unheard and leave the
    // window hidden.
    view->signalFirstFrame().connect([self, view] { first_frame_cb(self, view); });

    // GTK would realize the view only when the window is shown, and that waits for the first
    // frame, so it is done by hand; the window is realized along with it.
    gtk_widget_realize(GTK_WIDGET(view->gobj()));
    register_plugins(&view->pluginRegistry());
    project.reset();
}

// Replaces GApplication's own parsing: the arguments are kept first, registering then runs
// startup, and activation reads the kept list. TRUE on both paths says the command line is handled
// and the exit status is set.
static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
    MyApplication* self = MY_APPLICATION(application);
    g_strfreev(self->entrypoint_arguments);
    self->entrypoint_arguments = valdora::core::copyEntrypointArguments(*arguments);

    g_autoptr(GError) error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        g_warning("Failed to register: %s", error->message);
        *exit_status = 1;
        return TRUE;
    }
    g_application_activate(application);
    *exit_status = 0;
    return TRUE;
}

static void my_application_startup(GApplication* application) {
    // GtkApplication initialises GTK here; without this call activation would make widgets before
    // GTK is ready.
    G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
    G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
    MyApplication* self = MY_APPLICATION(object);
    // GObject may run dispose more than once; the pointer is cleared so that the list is freed
    // only once.
    g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
    G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
    G_APPLICATION_CLASS(klass)->activate = my_application_activate;
    G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
    G_APPLICATION_CLASS(klass)->startup = my_application_startup;
    G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
    G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication* self) {
    (void)self;
}

MyApplication* my_application_new() {
    g_set_prgname(kApplicationId);
    return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", kApplicationId,
                                       "flags", G_APPLICATION_NON_UNIQUE, nullptr));
}
