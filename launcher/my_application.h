// The GTK application of the program: one window holding the engine view.
#pragma once

#include <gtk/gtk.h>

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// A new application that is independent of any other running instance.
MyApplication* my_application_new();
