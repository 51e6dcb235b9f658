// The program entry: builds the application object and runs it.
#include <malloc.h>

#include "launcher/my_application.h"
#include "platform/shader_cache_guard.h"

// glibc gives every new thread an arena of its own, up to eight per processor, and keeps the
// pages freed in each. libmpv starts a new set of threads for every stream opened, so over
// hundreds of zaps and previews the kept pages grow without end; two arenas keep them level.
// (Trimming the heap after each player kept it level too, but stalled the next stream's start.)
constexpr int kMallocArenas = 2;

int main(int argc, char** argv) {
    // Before any thread exists: arenas already made are not given back.
    ::mallopt(M_ARENA_MAX, kMallocArenas);
    // Before GTK makes its first GL context, which reads the driver's settings.
    valdora::platform::keepShaderCacheOffAFullDisk();
    g_autoptr(MyApplication) app = my_application_new();
    return g_application_run(G_APPLICATION(app), argc, argv);
}
