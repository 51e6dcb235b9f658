// The first route: reads the stored profiles once and then shows, inside its own route, the
// welcome screen, the dashboard of the active profile, or, when that profile has a PIN, the
// profile picker.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "app/core/first_screen.h"
#include "app/widgets/pin_prompt_sheet.h"
#include "engine/navigator.h"
#include "platform/task.h"

namespace valdora::core {

class StartupDecider : public engine::Screen {
public:
    StartupDecider();

    void rebuild() override;
    // The picker refuses to be left and asks whether to close the application instead.
    engine::BackAnswer onBack() override;

    bool loading() const { return m_loading; }
    const StartupChoice& choice() const { return m_choice; }

    // The PIN check of a picker tile, then _switchToProfile.
    platform::Task<void> _selectStartupProfile(ProfileRecord profile);
    // True when the user confirmed leaving the application.
    platform::Task<bool> _confirmExitApp();

private:
    platform::Task<void> _checkProfiles();
    platform::Task<void> _switchToProfile(std::string url);
    void showChoice();

    bool m_loading = true;
    StartupChoice m_choice;
    widgets::ProfilePinCheck m_pinCheck;
    // The welcome page or the dashboard, shown inside this route.
    std::unique_ptr<engine::Screen> m_shown;
    // The loading ring or the picker.
    std::unique_ptr<Gtk::Widget> m_view;
    Gtk::Widget* m_content = nullptr;
};

}  // namespace valdora::core
