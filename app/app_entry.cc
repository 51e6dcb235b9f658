// The application library's entry, called by the engine's view once it has loaded the library.
// The arguments are handed over by the launcher; the application does not use them.
#include "app/core/ui/app_host.h"
#include "app/core/ui/startup.h"

extern "C" int valdora_app_main(valdora::engine::View* view, int argc, const char* const* argv) {
    (void)argc;
    (void)argv;
    if (!view) {
        return 1;
    }
    valdora::core::setHostView(view);
    valdora::core::main().detach();
    return 0;
}
