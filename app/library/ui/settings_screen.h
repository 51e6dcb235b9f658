// The settings hub: six tiles leading to the settings pages and refreshing the catalogue, and
// the version line.
#pragma once

#include <gtkmm.h>

#include <string>

#include "engine/navigator.h"
#include "platform/task.h"

namespace valdora::library {

inline constexpr const char* kVersionLine = "Valdora IPTV Player v1.0.71";

class SettingsScreen : public engine::Screen {
public:
    SettingsScreen();
    ~SettingsScreen() override;

    void rebuild() override;
    bool compact() const { return m_compact; }

    // The refresh tile: drops the catalogue caches, then restarts at the start-up decider.
    platform::Task<void> refreshList();

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void build();

    bool m_compact = false;
    sigc::connection m_relayout;
};

}  // namespace valdora::library
