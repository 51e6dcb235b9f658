#include "app/library/ui/settings_routes.h"

#include "app/library/ui/epg_settings_screen.h"
#include "app/player/ui/player_settings_screen.h"
#include "app/profiles/ui/account_screen.h"
#include "app/profiles/ui/backup_restore_screen.h"
#include "app/profiles/ui/language_screen.h"

namespace valdora::library {

namespace {

template <typename T>
ScreenFactory route() {
    return [] { return std::make_unique<T>(); };
}

}  // namespace

ScreenFactory settingsPageRoute(SettingsPage page) {
    switch (page) {
        case SettingsPage::Guide:
            return route<EpgSettingsScreen>();
        case SettingsPage::Language:
            return route<profiles::LanguageScreen>();
        case SettingsPage::Backup:
            return route<profiles::BackupRestoreScreen>();
        case SettingsPage::Accounts:
            return [] { return profiles::accountScreenRoute(); };
        case SettingsPage::Player:
            return route<player::PlayerSettingsScreen>();
    }
    return {};
}

}  // namespace valdora::library
