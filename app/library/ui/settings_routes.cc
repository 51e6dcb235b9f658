/*
 * Pairs each settings page with the function in routes that makes its screen and hands that
 * function back uncalled; a value that matches no case gives an empty function.
 */
#include "app/library/ui/settings_routes.h"

#include "app/routes.h"

namespace valdora::library {

ScreenFactory settingsPageRoute(SettingsPage page) {
    switch (page) {
        case SettingsPage::Guide:
            return routes::guideSettings;
        case SettingsPage::Language:
            return routes::language;
        case SettingsPage::Backup:
            return routes::backupRestore;
        case SettingsPage::Accounts:
            return routes::profileManager;
        case SettingsPage::Player:
            return routes::playerSettings;
    }
    return {};
}

}  // namespace valdora::library
