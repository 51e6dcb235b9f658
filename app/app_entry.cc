// The application library's entry, called by the engine's view once it has loaded the library.
// The arguments are handed over by the launcher; the application does not use them.
#include <glibmm/exceptionhandler.h>

#include "app/core/ui/startup.h"
#include "app/widgets/app_host.h"
#include "platform/callback_guard.h"

extern "C" int valdora_app_main(valdora::engine::View* view, int argc, const char* const* argv) {
    (void)argc;
    (void)argv;
    if (!view) {
        return 1;
    }
    // The toolkit's signal handlers and main-loop slots hand what they throw to these handlers,
    // called inside their catch block: the exception is logged and the program goes on.
    Glib::add_exception_handler([] { valdora::platform::logEscapedException("signal handler"); });
    valdora::widgets::setHostView(view);
    valdora::core::main().detach();
    return 0;
}
