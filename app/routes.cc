/*
 * Builds the screens that other parts of the application open, so callers include one header
 * instead of those of every screen. The functions that return a Route hand over sole ownership and
 * do nothing further with the screen. Lists, strings and sets are taken by value and moved on: a
 * caller that is done with its data can move it in, and one that still needs it passes a copy.
 * categoryManager() differs, as it returns a running task and not a screen.
 */
#include "app/routes.h"

#include <utility>

#include "app/browser/ui/main_content_screen.h"
#include "app/core/ui/startup_decider.h"
#include "app/home/ui/dashboard_screen.h"
#include "app/library/ui/category_manage_screen.h"
#include "app/library/ui/downloads_screen.h"
#include "app/library/ui/epg_guide_screen.h"
#include "app/library/ui/epg_settings_screen.h"
#include "app/library/ui/global_search_screen.h"
#include "app/library/ui/settings_screen.h"
#include "app/multiview/ui/multi_view_screen.h"
#include "app/player/ui/fullscreen_player_screen.h"
#include "app/player/ui/player_settings_screen.h"
#include "app/profiles/ui/account_screen.h"
#include "app/profiles/ui/backup_restore_screen.h"
#include "app/profiles/ui/bulk_add_profiles_screen.h"
#include "app/profiles/ui/language_screen.h"
#include "app/profiles/ui/welcome_screen.h"
#include "app/quicksetup/ui/qr_setup_screen.h"

namespace valdora::routes {

// The choice of the first page is left to StartupDecider; nothing is decided here.
Route startup() {
    return std::make_unique<core::StartupDecider>();
}

Route welcome(std::optional<std::string> editUrl) {
    return std::make_unique<profiles::WelcomeScreen>(std::move(editUrl));
}

Route profileManager() {
    return std::make_unique<profiles::AccountScreen>();
}

Route bulkAddProfiles(std::set<std::string> existingUrls, std::set<std::string> existingNames) {
    return std::make_unique<profiles::BulkAddProfilesScreen>(std::move(existingUrls),
                                                             std::move(existingNames));
}

// The constructor draws the PIN and begins the address lookup at once, so make this route only
// when it is about to be shown. It throws when no secure random number can be had.
Route qrSetup() {
    return std::make_unique<quicksetup::QrSetupScreen>();
}

Route dashboard(std::string url, bool showImportSuccess) {
    return std::make_unique<home::DashboardScreen>(std::move(url), showImportSuccess);
}

// mode and profileUrl are both strings, so swapping them still compiles. Neither is checked here.
Route browser(catalogue::Catalogue channels, std::string mode, std::string profileUrl,
              std::optional<std::string> openShowTitle) {
    return std::make_unique<browser::MainContentScreen>(
        std::move(channels), std::move(mode), std::move(profileUrl), std::move(openShowTitle));
}

// initialIndex is passed on as given, without a comparison with the size of the list.
Route player(std::vector<catalogue::ChannelRecord> channels, int initialIndex,
             std::optional<std::chrono::milliseconds> startPosition,
             std::optional<catalogue::CategoryChannels> categoryChannels) {
    return std::make_unique<player::FullscreenPlayerScreen>(
        std::move(channels), initialIndex, startPosition, std::move(categoryChannels));
}

Route multiView(catalogue::Catalogue channels) {
    return std::make_unique<multiview::MultiViewScreen>(std::move(channels));
}

// Three strings in a row: the order is id, name, logo, and the compiler cannot notice a swap.
Route epgGuide(std::string tvgId, std::string name, std::string logo) {
    return std::make_unique<library::EpgGuideScreen>(std::move(tvgId), std::move(name),
                                                     std::move(logo));
}

// browser is passed by reference and not kept alive here, while the other arguments are moved into
// the call.
platform::Task<void> categoryManager(engine::Screen& browser, std::string mode,
                                     std::vector<std::string> categories,
                                     std::function<void()> regroup) {
    return library::openCategoryManager(browser, std::move(mode), std::move(categories),
                                        std::move(regroup));
}

Route downloads() {
    return std::make_unique<library::DownloadsScreen>();
}

Route search(catalogue::Catalogue channels, std::string playlistUrl) {
    return std::make_unique<library::GlobalSearchScreen>(std::move(channels),
                                                         std::move(playlistUrl));
}

Route settings() {
    return std::make_unique<library::SettingsScreen>();
}

Route playerSettings() {
    return std::make_unique<player::PlayerSettingsScreen>();
}

Route guideSettings() {
    return std::make_unique<library::EpgSettingsScreen>();
}

Route language() {
    return std::make_unique<profiles::LanguageScreen>();
}

Route backupRestore() {
    return std::make_unique<profiles::BackupRestoreScreen>();
}

}  // namespace valdora::routes
