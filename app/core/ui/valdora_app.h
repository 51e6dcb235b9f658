// The root view: the themed application shell with the route stack, rebuilt when the
// interface language changes.
#pragma once

#include <gtkmm.h>

#include "app/base/app_notifiers.h"
#include "engine/navigator.h"

namespace valdora::core {

class ValdoraApp : public Gtk::Overlay {
public:
    static constexpr const char* kTitle = "Valdora IPTV";

    // The first route is `StartupDecider`.
    ValdoraApp();

    engine::Navigator& navigator() { return m_navigator; }

    // Loads the theme into the default screen once; dark whatever the system prefers.
    static void applyTheme();

private:
    engine::Navigator m_navigator;
    platform::Notifier<std::string>::Connection m_languageListener;
};

}  // namespace valdora::core
