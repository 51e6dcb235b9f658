// The application's start-up sequence, the full-screen toggle and the global F11 key.
#pragma once

#include <gtkmm.h>

#include "app/core/startup_rules.h"
#include "platform/task.h"

namespace valdora::core {

// Prepares the process-wide services, settles the grid columns and the language, then shows
// the root view in the host view. Runs once, on the main loop.
platform::Task<void> main();

// Switches the application window between full screen and normal; a failure is logged.
platform::Task<void> toggleWindowFullScreen();

struct HardwareKeyEvent {
    KeyPhase phase = KeyPhase::Down;
    unsigned keyval = 0;
};

// True for a key-down of F11, after starting the toggle without waiting for it.
bool _handleGlobalHardwareKey(const HardwareKeyEvent& event);

// Sees every key event of `window` before the focused widget does; stays for the process.
void installGlobalKeyHandler(Gtk::Window& window);

}  // namespace valdora::core
