/*
 * Decides at start-up which screen opens first and keeps an unreadable profile list from being
 * lost. decideStartup reads the active address and the profiles, refreshes the allowed hosts, then
 * looks for a PIN on the profile that would open; the resulting StartupChoice answers from those
 * fields alone and does not go back to the store.
 */
#include "app/core/first_screen.h"

#include <algorithm>
#include <functional>

#include "app/base/http_overrides_native.h"
#include "app/core/profile_list.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/log.h"

namespace valdora::core {

FirstScreen StartupChoice::screen() const {
    if (profiles.empty()) {
        return FirstScreen::Welcome;
    }
    // Both must hold, since the picker needs a profile to ask the PIN for.
    if (!pinGate || !gateProfile) {
        return FirstScreen::Dashboard;
    }
    return FirstScreen::Picker;
}

std::string StartupChoice::dashboardUrl() const {
    if (activeUrl) {
        return *activeUrl;
    }
    if (profiles.empty()) {
        return {};
    }
    auto url = profiles.front().find("url");
    return url == profiles.front().end() ? std::string() : url->second;
}

namespace {

// Copies an unreadable stored list aside before the welcome screen could store a new list over
// it: once under kUnreadableProfilesKey, and into a file of its own in the data folder, where
// the user can take it back from whatever a later start keeps aside.
void keepUnreadableListAside(platform::SettingsStore& store) {
    std::optional<std::string> stored = store.getString(kProfilesKey);
    // A copy equal to the stored text means an earlier start already did this, so repeated starts
    // do not pile up files.
    if (!stored || store.getString(kUnreadableProfilesKey) == stored) {
        return;
    }
    if (!store.setString(kUnreadableProfilesKey, *stored)) {
        platform::log("[Profil] Okunamayan profil listesi ayrı saklanamadı");
    }
    const std::string folder = platform::folders::dataDir();
    (void)platform::files::ensureDir(folder, 0700);
    // Time and text hash go into the name, so a different unreadable list gets its own file.
    const std::string copy = folder + "/iptv_profiles_unreadable-" +
                             std::to_string(platform::wallNowMs()) + "-" +
                             std::to_string(std::hash<std::string>{}(*stored)) + ".json";
    if (platform::files::writeFileAtomic(copy, *stored, 0600)) {
        platform::log("[Profil] Okunamayan profil listesi saklandı: " + copy);
    } else {
        platform::log("[Profil] Okunamayan profil listesi dosyaya yazılamadı: " + copy);
    }
}

}  // namespace

StartupChoice decideStartup(platform::SettingsStore& store) {
    StartupChoice choice;
    choice.activeUrl = core::storedActiveUrl(store);
    try {
        // If either call throws, the assignment never happens and the list stays empty, which
        // leads to the welcome screen.
        choice.profiles = core::plainProfiles(core::readProfileList(store));
    } catch (const core::ProfileListUnreadable& error) {
        platform::log(std::string("[Profil] Kayıtlı profil listesi okunamadı: ") + error.what());
        keepUnreadableListAside(store);
    }
    // Runs before the early return so that an empty list also clears the allowed hosts.
    _syncAllowedHosts(choice.profiles);

    if (choice.profiles.empty()) {
        return choice;
    }
    std::string target =
        choice.activeUrl ? *choice.activeUrl : profileField(choice.profiles.front(), "url");
    auto chosen =
        std::find_if(choice.profiles.begin(), choice.profiles.end(),
                     [&](const ProfileRecord& p) { return profileField(p, "url") == target; });
    // An active address that matches no profile falls back to the first one, whose PIN then
    // decides the gate.
    const ProfileRecord& profile =
        chosen == choice.profiles.end() ? choice.profiles.front() : *chosen;
    if (!profileField(profile, "pin").empty()) {
        choice.gateProfile.emplace(profile);
        choice.pinGate = true;
    }
    return choice;
}

}  // namespace valdora::core
