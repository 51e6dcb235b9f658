#include "app/core/first_screen.h"

#include <algorithm>
#include <exception>

#include "app/core/http_overrides_native.h"
#include "app/core/stored_url.h"
#include "platform/log.h"

namespace valdora::core {

FirstScreen StartupChoice::screen() const {
    if (profiles.empty()) {
        return FirstScreen::Welcome;
    }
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

StartupChoice decideStartup(platform::SettingsStore& store) {
    StartupChoice choice;
    std::string active = store.getString(kActiveProfileUrlKey).value_or("");
    if (!active.empty()) {
        choice.activeUrl = _decodeUrl(active);
    }

    if (std::optional<std::string> stored = store.getString(kProfilesKey)) {
        try {
            choice.profiles = parseStoredProfiles(*stored);
        } catch (const std::exception& error) {
            platform::log(std::string("[Profil] Kayıtlı profil listesi okunamadı: ") +
                          error.what());
            if (store.getString(kUnreadableProfilesKey) != stored &&
                !store.setString(kUnreadableProfilesKey, *stored)) {
                platform::log("[Profil] Okunamayan profil listesi ayrı saklanamadı");
            }
            choice.profiles.clear();
        }
        for (ProfileRecord& profile : choice.profiles) {
            profile["url"] = _decodeUrl(profileField(profile, "url"));
        }
        _syncAllowedHosts(choice.profiles);
    }

    if (choice.profiles.empty()) {
        return choice;
    }
    std::string target =
        choice.activeUrl ? *choice.activeUrl : profileField(choice.profiles.front(), "url");
    auto chosen = std::find_if(choice.profiles.begin(), choice.profiles.end(),
                               [&](const ProfileRecord& p) { return profileField(p, "url") == target; });
    const ProfileRecord& profile =
        chosen == choice.profiles.end() ? choice.profiles.front() : *chosen;
    if (!profileField(profile, "pin").empty()) {
        choice.gateProfile.emplace(profile);
        choice.pinGate = true;
    }
    return choice;
}

std::chrono::milliseconds PinBackoff::recordWrong() {
    ++m_wrongInRow;
    return delayAfter(m_wrongInRow);
}

std::chrono::milliseconds PinBackoff::delayAfter(int wrongInRow) {
    constexpr int kFreeTries = 3;
    constexpr std::chrono::milliseconds kLongest{30000};
    if (wrongInRow < kFreeTries) {
        return std::chrono::milliseconds{0};
    }
    int doublings = wrongInRow - kFreeTries;
    if (doublings >= 5) {
        return kLongest;
    }
    return std::min(kLongest, std::chrono::milliseconds{1000} * (1 << doublings));
}

}  // namespace valdora::core
