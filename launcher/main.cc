// Starts the GTK application; the window and everything in it belong to the engine and the app.
#include <gtk/gtk.h>

#include "engine/view.h"

int main(int argc, char** argv) {
    auto app = Gtk::Application::create(argc, argv, "org.valdora.valdora_iptv_player",
                                        Gio::APPLICATION_NON_UNIQUE);
    Gtk::Window window;
    window.set_title("valdora_iptv_player");
    window.set_default_size(1280, 720);
    valdora::engine::View view;
    window.add(view);
    view.show();
    return app->run(window);
}
