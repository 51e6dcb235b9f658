// The application library's entry, called by the engine's view once it has loaded the library.
#include "engine/view.h"

extern "C" int valdora_app_main(valdora::engine::View* view, int argc, char** argv) {
    (void)argc;
    (void)argv;
    return view ? 0 : 1;
}
