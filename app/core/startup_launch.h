// Decisions the launcher takes before the application runs, kept free of GTK for tests.
#pragma once

#include <string_view>

namespace valdora::core {

// A new NULL-terminated copy of argv[1..] (g_strfreev frees it); an empty vector for a NULL
// or one-element argv.
char** copyEntrypointArguments(char** argv);

// A header bar unless the window's screen is an X11 screen under a window manager other than
// "GNOME Shell".
bool useHeaderBar(bool hasScreen, bool isX11Screen, std::string_view windowManagerName);

}  // namespace valdora::core
