/*
 * Copies the launch arguments without the program name and chooses the header bar from facts
 * passed in.
 */
#include "app/core/startup_launch.h"

#include <glib.h>

namespace valdora::core {

char** copyEntrypointArguments(char** argv) {
    // g_strdupv returns NULL for NULL, so an empty vector is copied instead.
    static char* none[] = {nullptr};
    return g_strdupv(argv && argv[0] ? argv + 1 : none);
}

bool useHeaderBar(bool hasScreen, bool isX11Screen, std::string_view windowManagerName) {
    return !(hasScreen && isX11Screen && windowManagerName != "GNOME Shell");
}

}  // namespace valdora::core
