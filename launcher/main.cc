// The program entry: builds the application object and runs it.
#include "launcher/my_application.h"
#include "platform/shader_cache_guard.h"

int main(int argc, char** argv) {
    // Before GTK makes its first GL context, which reads the driver's settings.
    valdora::platform::keepShaderCacheOffAFullDisk();
    g_autoptr(MyApplication) app = my_application_new();
    return g_application_run(G_APPLICATION(app), argc, argv);
}
