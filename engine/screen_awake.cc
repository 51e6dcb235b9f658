/*
 * Ties an inhibit request to an object's lifetime and counts the live objects. The constructor
 * keeps the cookie and the application, and the destructor hands both back.
 */
#include "engine/screen_awake.h"

#include <gtk/gtk.h>

namespace valdora::engine {

namespace {
int g_liveHolds = 0;
}  // namespace

int ScreenAwake::liveHolds() {
    return g_liveHolds;
}

ScreenAwake::ScreenAwake(const std::string& reason) {
    // Counted before the early return, since the destructor decrements even for a hold that
    // inhibits nothing.
    ++g_liveHolds;
    GApplication* defaultApp = g_application_get_default();
    if (defaultApp == nullptr || !GTK_IS_APPLICATION(defaultApp)) {
        return;
    }
    auto* application = GTK_APPLICATION(defaultApp);
    GtkWindow* window = gtk_application_get_active_window(application);
    m_cookie =
        gtk_application_inhibit(application, window,
                                static_cast<GtkApplicationInhibitFlags>(
                                    GTK_APPLICATION_INHIBIT_IDLE | GTK_APPLICATION_INHIBIT_SUSPEND),
                                reason.c_str());
    // Only a granted request takes a reference, so a null m_application tells the destructor there
    // is nothing to withdraw.
    if (m_cookie != 0) {
        m_application = g_object_ref(application);
    }
}

ScreenAwake::~ScreenAwake() {
    --g_liveHolds;
    if (m_application != nullptr) {
        gtk_application_uninhibit(GTK_APPLICATION(m_application), m_cookie);
        g_object_unref(m_application);
    }
}

}  // namespace valdora::engine
