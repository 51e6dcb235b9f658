// Backup and restore: writes the settings to a backup file and loads them back from one.
#pragma once

#include <gtkmm.h>

#include "engine/navigator.h"
#include "platform/task.h"

namespace valdora::profiles {

class BackupRestoreScreen : public engine::Screen {
public:
    BackupRestoreScreen();
    ~BackupRestoreScreen() override;

    void rebuild() override;

    // True while an export or an import runs; both buttons are disabled then.
    bool busy() const { return m_busy; }

    platform::Task<void> exportSettings();
    platform::Task<void> importSettings();

private:
    void build();
    void setBusy(bool busy);

    // The button of a card: its label, or a progress ring while busy.
    struct CardButton {
        Gtk::Button* button = nullptr;
        Gtk::Label* label = nullptr;
        Gtk::Spinner* spinner = nullptr;
    };
    Gtk::Widget* card(const char* icon, unsigned codePoint, const char* titleKey,
                      const char* descriptionKey, CardButton& parts);

    bool m_busy = false;
    CardButton m_export;
    CardButton m_import;
};

}  // namespace valdora::profiles
