// What the welcome screen does with its form: filling it from the edited profile, the
// personalisation sheet, saving through the list's owner, the playlist file, restoring a backup,
// and the screens it opens.
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "app/base/http_overrides_native.h"
#include "app/base/localisation.h"
#include "app/core/profile_list.h"
#include "app/profiles/playlist_file.h"
#include "app/profiles/ui/backup_file_dialog.h"
#include "app/profiles/ui/file_picker.h"
#include "app/profiles/ui/welcome_screen_impl.h"
#include "app/routes.h"
#include "engine/overlays.h"
#include "platform/log.h"

namespace valdora::profiles {

using base::t;

void WelcomeScreen::Impl::openQuickSetup() {
    if (engine::Navigator* navigator = engine::Navigator::of(self)) {
        navigator->push(routes::qrSetup());
    }
}

// Leaving the editor: the profile manager takes its place, where the user edits, switches
// or adds profiles, and from which any profile's dashboard opens again.
void WelcomeScreen::Impl::openProfileManager() {
    // Without a navigator nothing happens, though onBack still answers Stay.
    if (engine::Navigator* navigator = engine::Navigator::of(self)) {
        navigator->replace(routes::profileManager());
    }
}

void WelcomeScreen::Impl::showError(const std::string& key) {
    engine::showSnackBar(self, t(key), engine::SnackColour::Red);
}

// A stored list that cannot be read is never written over; the user is told why nothing
// was saved.
void WelcomeScreen::Impl::refuseUnreadableList(const std::exception& error) {
    platform::log(std::string("[Profil] Profil listesi okunamadı, kaydedilmedi: ") + error.what());
    showError("profile_list_unreadable");
}

platform::Task<void> WelcomeScreen::Impl::_fillForm() {
    // The watch is taken before the first suspension, because the screen may be destroyed while
    // this coroutine waits; after a wait, alive() has to be tested before shown(), which itself
    // reads the screen.
    platform::Lifetime::Watch watch = self.watch();
    // The constructor starts this coroutine, when the page is not yet in a window and shown()
    // would be false. Yielding once lets the caller place the page first.
    auto firstFrame = platform::sleepFor(0);
    co_await firstFrame;
    if (!watch.alive() || !shown()) {
        co_return;
    }
    std::vector<core::ProfileRecord> profiles;
    try {
        profiles = core::readProfileList();
    } catch (const core::ProfileListUnreadable& error) {
        platform::log(std::string("[Profil] Profil listesi okunamadı: ") + error.what());
        // The form stays as built, with empty fields on the M3U tab; only the log tells of it
        // here, and a later save checks the list again.
        co_return;
    }
    // Dereferencing editUrl relies on the constructor, which starts this only when isEdit is set.
    EditFill fill = fillFromProfile(profiles, *editUrl);
    if (fill.found) {
        name.entry.set_text(fill.name);
        iconIndex = fill.iconIndex;
        // A profile without a colour index keeps the one the page already has.
        colorIndex = fill.colorIndex.value_or(colorIndex);
        if (!fill.pinHash.empty()) {
            pin = fill.pinHash;
            // The flag travels with the hash through the sheet to storedPin, which has to tell it
            // from digits typed by the user.
            pinIsHashed = true;
        }
        refreshTile();
    }
    if (fill.isXtream) {
        server.entry.set_text(fill.server);
        username.entry.set_text(fill.username);
        password.entry.set_text(fill.password);
    } else {
        m3u.entry.set_text(fill.m3uUrl);
    }
    // Switching tabs moves the name field and changes which rows show, but leaves the texts set
    // above alone.
    selectTab(fill.isXtream);
}

void WelcomeScreen::Impl::apply(const profiles::PersonalizationResult& chosen) {
    iconIndex = chosen.iconIndex;
    colorIndex = chosen.colorIndex;
    // The PIN and its flag are replaced together: a new PIN beside an old flag would be taken for
    // a hash, or a hash for typed digits.
    pin = chosen.pin;
    pinIsHashed = chosen.pinIsHashed;
    refreshTile();
}

platform::Task<void> WelcomeScreen::Impl::_personalize() {
    platform::Lifetime::Watch watch = self.watch();
    auto sheet = profiles::_showPersonalizationSheet(self, colorIndex, iconIndex, pin, pinIsHashed);
    std::optional<profiles::PersonalizationResult> chosen = co_await sheet;
    // A sheet closed without Save gives nothing, so the earlier choices and the tile stay.
    if (watch.alive() && shown() && chosen) {
        apply(*chosen);
    }
}

platform::Task<void> WelcomeScreen::Impl::_save() {
    platform::Lifetime::Watch watch = self.watch();
    FormCheck check = checkProfileForm(form());
    if (check.outcome == FormCheck::Outcome::Refused) {
        showError(check.messageKey);
        co_return;
    }
    // An incomplete form ends the save without a message, unlike a refused one.
    if (check.outcome == FormCheck::Outcome::Incomplete) {
        co_return;
    }
    // Only the exception matters here. Reading the list before the sheet opens spares the user
    // choosing an icon and PIN for a profile that cannot be stored.
    try {
        (void)core::profileListToUpdate();
    } catch (const core::ProfileListUnreadable& error) {
        refuseUnreadableList(error);
        co_return;
    }
    // Asked before storeEditorProfile writes, since the answer concerns the list as it was until
    // then; it is used for the message after a successful save.
    const bool startsNewList = core::profileListReplacedBySave();
    // An edited profile skips the sheet and takes the icon, colour and PIN the page holds, as
    // filled in or changed through the tile.
    if (!isEdit) {
        auto sheet =
            profiles::_showPersonalizationSheet(self, colorIndex, iconIndex, pin, pinIsHashed);
        std::optional<profiles::PersonalizationResult> chosen = co_await sheet;
        if (!watch.alive() || !shown()) {
            co_return;
        }
        // Closing the sheet without Save does not cancel: the profile is still stored, with the
        // choices the page had before.
        if (chosen) {
            apply(*chosen);
        }
    }
    const core::ProfileRecord record = buildProfileRecord(check.name, check.profileUrl, iconIndex,
                                                          colorIndex, storedPin(pin, pinIsHashed));
    std::vector<core::ProfileRecord> written;
    try {
        // The list is read again inside the store, so it can still prove unreadable after the
        // check above, for instance if it changed while the sheet was open.
        written = core::storeEditorProfile(record, editUrl);
    } catch (const core::ProfileListUnreadable& error) {
        refuseUnreadableList(error);
        co_return;
    } catch (const core::ProfileListNotSaved& error) {
        platform::log(std::string("[Profil] ") + error.what());
        showError("profile_not_saved");
        co_return;
    }
    // Runs before the shown() test, so the hosts follow the stored list even if the page is no
    // longer in a window.
    core::_syncAllowedHosts(written);
    if (!shown()) {
        co_return;
    }
    if (startsNewList) {
        platform::log("[Profil] Okunamayan profil listesi kenarda saklandı, yeni liste başladı");
        engine::showSnackBar(self, t("profile_list_kept_aside"), engine::SnackColour::Orange, 8000);
    }
    if (engine::Navigator* navigator = engine::Navigator::of(self)) {
        navigator->replace(routes::dashboard(check.profileUrl));
    }
}

platform::Task<void> WelcomeScreen::Impl::_pickM3uFile() {
    platform::Lifetime::Watch watch = self.watch();
    std::string path;
    std::string failure;
    try {
        auto dialog = profiles::filePicker().pickFileToOpen(window(), t("pick_m3u_file"));
        path = co_await dialog;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Logged ahead of the lifetime check, so a failure is recorded even when the page has gone;
    // the message needs the page.
    if (!failure.empty()) {
        platform::log("[FilePicker] hata: " + failure);
    }
    if (!watch.alive() || !shown()) {
        co_return;
    }
    if (!failure.empty()) {
        engine::showSnackBar(self, t("file_pick_error"), engine::SnackColour::Red);
        co_return;
    }
    // An empty path without a failure means no file was chosen, and the link field keeps its text.
    if (path.empty()) {
        co_return;
    }
    auto taken = self.usePlaylistFile(std::move(path));
    co_await taken;
}

platform::Task<void> WelcomeScreen::Impl::_usePlaylistFile(std::string path) {
    platform::Lifetime::Watch watch = self.watch();
    // The lambda copies the path because it runs apart from this coroutine, which needs its own
    // copy afterwards for the address.
    auto check = platform::onWorker([path] { return playlistFileAccepted(path); });
    bool accepted = co_await check;
    if (!watch.alive() || !shown()) {
        co_return;
    }
    if (!accepted) {
        engine::showSnackBar(self, t("file_not_m3u"), engine::SnackColour::Orange);
        co_return;
    }
    std::string uri = fileUriOfPath(path);
    // If no address can be made from the path, the link field is left as it was.
    if (!uri.empty()) {
        m3u.entry.set_text(uri);
    }
}

platform::Task<void> WelcomeScreen::Impl::_restoreFromBackup() {
    platform::Lifetime::Watch watch = self.watch();
    bool failed = false;
    std::string target;
    try {
        auto picked = profiles::_pickAndApplyBackupFile(window(), t("restore_from_backup"));
        bool applied = co_await picked;
        if (!applied || !watch.alive() || !shown()) {
            co_return;
        }
        // Read inside the try, so a failure to find the restored profile is reported like a failed
        // import.
        target = core::restoredProfileUrl();
    } catch (const std::exception& error) {
        platform::log(std::string("[Backup] WelcomeScreen import hatası: ") + error.what());
        // The handler only notes the failure; the message waits until the page is known to be
        // still there.
        failed = true;
    }
    if (!watch.alive() || !shown()) {
        co_return;
    }
    if (failed) {
        showError("import_error");
        co_return;
    }
    // A backup may be applied without yielding a profile to open; the page then stays.
    if (target.empty()) {
        co_return;
    }
    if (engine::Navigator* navigator = engine::Navigator::of(self)) {
        navigator->pushAndRemoveAll(routes::dashboard(target, true));
    }
}

}  // namespace valdora::profiles
