// What the profile manager's controls do: switching to a profile behind its PIN, moving,
// editing and deleting profiles through the list's owner, and opening the screens that add
// profiles or show one.
#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "app/base/http_overrides_native.h"
#include "app/base/localisation.h"
#include "app/profiles/profile_manager.h"
#include "app/profiles/ui/account_screen_impl.h"
#include "app/profiles/ui/edit_profile_dialog.h"
#include "app/routes.h"
#include "engine/overlays.h"
#include "platform/log.h"

namespace valdora::profiles {

using base::t;
using core::ProfileRecord;

// Runs `action` from an idle while the screen is still shown: a control must not be
// destroyed by a redraw inside its own click.
void AccountScreen::Impl::soon(std::function<void()> action) {
    platform::Lifetime::Watch watch = self.watch();
    // The callback holds the watch and checks it first, because the screen may be gone by the time
    // the main loop is idle. A dead watch drops the action without running it.
    Glib::signal_idle().connect_once([watch, action = std::move(action)] {
        if (watch.alive()) {
            action();
        }
    });
}

// Turning the mode on or off needs a full redraw, since it decides how each card is built:
// buildCard puts the handle and arrows in place of edit and delete, and acceptDrops makes cards
// drop targets only in this mode.
void AccountScreen::Impl::toggleReorder() {
    reorderMode = !reorderMode;
    redraw();
}

void AccountScreen::Impl::openWelcome() {
    if (engine::Navigator* navigator = engine::Navigator::of(self)) {
        navigator->push(routes::welcome());
    }
}

void AccountScreen::Impl::openQuickSetup() {
    if (engine::Navigator* navigator = engine::Navigator::of(self)) {
        navigator->push(routes::qrSetup());
    }
}

void AccountScreen::Impl::notSaved(const std::exception& error) {
    platform::log(std::string("[Profil] Profil listesi kaydedilmedi: ") + error.what());
    engine::showSnackBar(self, t("profile_not_saved"), engine::SnackColour::Red);
}

// Takes the list and the active profile a store write returns; false when nothing was written
// (the record is gone: the list is read again) or the write failed (the user is told).
bool AccountScreen::Impl::applyWrite(
    const std::function<std::optional<core::StoredProfiles>()>& write) {
    try {
        std::optional<core::StoredProfiles> written = write();
        if (!written) {
            loadProfiles();
            return false;
        }
        // The list and the active address come from one result and are replaced together, so they
        // stay in step. Only this state changes here; the caller has to redraw, or the cards keep
        // showing the old list.
        profiles = std::move(written->profiles);
        activeUrl = std::move(written->activeUrl);
        return true;
    } catch (const std::exception& error) {
        notSaved(error);
        return false;
    }
}

// Moves past either end are ignored before the store is touched: with three profiles, index 0 and
// delta -1 give target -1, and index 2 with delta +1 gives 3, which is no position.
void AccountScreen::Impl::moveProfileAt(int index, int delta) {
    const int target = index + delta;
    if (index < 0 || target < 0 || target >= static_cast<int>(profiles.size())) {
        return;
    }
    const core::ProfileRef ref = core::profileRefAt(profiles, index);
    if (applyWrite([&] { return core::storeMove(ref, delta); })) {
        redraw();
    }
}

void AccountScreen::Impl::replaceStackWith(std::unique_ptr<engine::Screen> screen) {
    if (engine::Navigator* navigator = engine::Navigator::of(self)) {
        navigator->pushAndRemoveAll(std::move(screen));
    }
}

void AccountScreen::Impl::openDashboard(const std::string& url) {
    if (self.alive()) {
        replaceStackWith(routes::dashboard(url));
    }
}

// With another route underneath, the navigator may simply leave. As the only route, the screen
// replaces the whole stack itself and answers Stay, so that the navigator does not also try to
// close it.
engine::BackAnswer AccountScreen::Impl::leave() {
    engine::Navigator* navigator = engine::Navigator::of(self);
    if (!navigator || navigator->depth() > 1) {
        return engine::BackAnswer::Leave;
    }
    // An active address alone is not enough: it must also match the "url" of a profile in the
    // list, otherwise the start-up choice opens.
    const bool listed =
        activeUrl &&
        std::any_of(profiles.begin(), profiles.end(), [&](const ProfileRecord& profile) {
            return core::profileField(profile, "url") == *activeUrl;
        });
    if (listed) {
        openDashboard(*activeUrl);
    } else {
        replaceStackWith(routes::startup());
    }
    return engine::BackAnswer::Stay;
}

// A failed write is only logged. The dashboard still opens for the chosen address, so the switch
// takes effect on screen even when it was not stored.
void AccountScreen::Impl::_setActiveProfile(const std::string& url) {
    if (!core::storeActiveProfile(url)) {
        platform::log("[Profil] Etkin profil kaydedilemedi");
    }
    openDashboard(url);
}

platform::Task<bool> AccountScreen::Impl::_askProfilePin(const ProfileRecord& profile) {
    return pinCheck.passes(self, core::profileField(profile, "pin"));
}

// The card's profile once its PIN, when it has one, was typed right while the screen is
// still shown.
platform::Task<std::optional<AccountScreen::Impl::Unlocked>> AccountScreen::Impl::unlockAt(
    int index) {
    if (index < 0 || index >= static_cast<int>(profiles.size())) {
        co_return std::nullopt;
    }
    platform::Lifetime::Watch watch = self.watch();
    // The record and its reference are copied before the wait. The list can be replaced while the
    // PIN is being asked, and `index` could then point at another profile or past the end, so
    // callers work from this copy.
    Unlocked card{profiles[static_cast<std::size_t>(index)], core::profileRefAt(profiles, index)};
    auto asked = _askProfilePin(card.profile);
    const bool unlocked = co_await asked;
    if (!unlocked || !watch.alive()) {
        co_return std::nullopt;
    }
    co_return card;
}

platform::Task<void> AccountScreen::Impl::switchTo(int index) {
    // In reorder mode a click on a card's body must not switch profiles, so this ends before any
    // PIN is asked.
    if (reorderMode) {
        co_return;
    }
    auto unlocking = unlockAt(index);
    std::optional<Unlocked> card = co_await unlocking;
    if (card) {
        _setActiveProfile(core::profileField(card->profile, "url"));
    }
}

// Three gates stand before the deletion: the PIN, the confirmation and the store write. Each
// failure ends the coroutine with nothing deleted by it.
platform::Task<void> AccountScreen::Impl::deleteAt(int index) {
    auto unlocking = unlockAt(index);
    std::optional<Unlocked> card = co_await unlocking;
    if (!card) {
        co_return;
    }
    platform::Lifetime::Watch watch = self.watch();
    auto confirm = engine::showDialog(self, t("delete"), core::profileField(card->profile, "name"),
                                      {t("cancel"), t("delete")});
    std::optional<std::size_t> answer = co_await confirm;
    // Answer 1 is the second label, "delete". Cancel gives 0 and an empty answer also differs from
    // 1, so both stop here. The write stands last in the condition, so it runs only after a
    // confirmed answer on a live screen.
    if (!watch.alive() || answer != std::size_t{1} ||
        !applyWrite([&] { return core::storeDelete(card->ref); })) {
        co_return;
    }
    // applyWrite has already put the new list into `profiles`, so the hosts are synced from what
    // remains. This comes before the empty check so that deleting the last profile is synced too.
    core::_syncAllowedHosts(profiles);
    if (profiles.empty()) {
        replaceStackWith(routes::startup());
        co_return;
    }
    redraw();
}

platform::Task<void> AccountScreen::Impl::editAt(int index) {
    auto unlocking = unlockAt(index);
    std::optional<Unlocked> card = co_await unlocking;
    if (!card) {
        co_return;
    }
    platform::Lifetime::Watch watch = self.watch();
    auto dialog = showEditProfileDialog(self, editFromProfile(card->profile));
    std::optional<ProfileEdit> edited = co_await dialog;
    if (!edited || !watch.alive()) {
        co_return;
    }
    // The dialog's values are checked before the store is asked to write. Only a bad server
    // address gets a message; every other outcome except Ready ends quietly.
    ProfileEditCheck checked = checkProfileEdit(*edited);
    if (checked.outcome == ProfileEditCheck::Outcome::InvalidServer) {
        engine::showSnackBar(self, t("invalid_server_url"), engine::SnackColour::Red);
        co_return;
    }
    if (checked.outcome != ProfileEditCheck::Outcome::Ready) {
        co_return;
    }
    // The owner moves the active profile along with its record, in the same write.
    const bool wasActive = activeUrl && *activeUrl == card->ref.url;
    // `wasActive` has to be read before this call, because a successful write replaces
    // `activeUrl`.
    if (!applyWrite([&] { return core::storeEdit(card->ref, checked.record); })) {
        co_return;
    }
    redraw();
    core::_syncAllowedHosts(profiles);
    const std::string url = core::profileField(checked.record, "url");
    // The dashboard reopens only when the edited profile was active and still is under its new
    // address. If the active profile moves from address A to B, `activeUrl` is now B and equals
    // `url`, so B's dashboard opens; editing an inactive profile stays on this screen.
    if (wasActive && activeUrl == url) {
        openDashboard(url);
    }
}

platform::Task<void> AccountScreen::Impl::openBulkAdd() {
    engine::Navigator* navigator = engine::Navigator::of(self);
    if (navigator == nullptr) {
        co_return;
    }
    // The addresses and names already in use are collected for the bulk screen, which gets its own
    // sets and so does not depend on this screen's list.
    std::set<std::string> urls;
    std::set<std::string> names;
    for (const ProfileRecord& profile : profiles) {
        urls.insert(core::profileField(profile, "url"));
        names.insert(core::profileField(profile, "name"));
    }
    platform::Lifetime::Watch watch = self.watch();
    auto pushed =
        navigator->pushForResult<bool>(routes::bulkAddProfiles(std::move(urls), std::move(names)));
    std::optional<bool> saved = co_await pushed;
    // A route closed without a result counts as not saved, and then the list is not read again.
    if (saved.value_or(false) && watch.alive()) {
        loadProfiles();
    }
}

}  // namespace valdora::profiles
