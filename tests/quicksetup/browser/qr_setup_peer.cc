// The quick-setup service alone, for the real-browser test: it listens on 127.0.0.1 (a port the
// system picks), takes submissions sent to that address, has the PIN given as the first
// argument, prints "PORT <n>", prints "PROFILE <json>" for each profile received, and ends
// when its standard input closes.
#include <glib-unix.h>
#include <glib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "app/quicksetup/qr_setup_service.h"

int main(int argc, char** argv) {
    const std::string pin = argc > 1 ? argv[1] : "4821";
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    valdora::quicksetup::QrSetupService service(0);
    service.startServer(
        pin, "en", "127.0.0.1",
        [](valdora::quicksetup::QrProfile profile) {
            nlohmann::json line = {{"name", profile.name}, {"url", profile.url}};
            std::printf("PROFILE %s\n", line.dump().c_str());
            std::fflush(stdout);
            return true;
        },
        {}, true);
    std::printf("PORT %d\n", service.boundPort());
    std::fflush(stdout);
    g_unix_fd_add(
        0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint fd, GIOCondition, gpointer data) -> gboolean {
            char buffer[64];
            if (read(fd, buffer, sizeof buffer) <= 0) {
                g_main_loop_quit(static_cast<GMainLoop*>(data));
                return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
        },
        loop);
    g_main_loop_run(loop);
    service.stopServer();
    g_main_loop_unref(loop);
    return 0;
}
