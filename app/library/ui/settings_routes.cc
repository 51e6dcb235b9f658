#include "app/library/ui/settings_routes.h"

#include "app/profiles/ui/backup_restore_screen.h"
#include "app/profiles/ui/language_screen.h"

namespace valdora::library {

std::unique_ptr<engine::Screen> settingsPageScreen(SettingsPage page) {
    switch (page) {
        case SettingsPage::Language:
            return std::make_unique<profiles::LanguageScreen>();
        case SettingsPage::Backup:
            return std::make_unique<profiles::BackupRestoreScreen>();
        case SettingsPage::Accounts:
        case SettingsPage::Player:
        case SettingsPage::Guide:
            return nullptr;
    }
    return nullptr;
}

}  // namespace valdora::library
