// What the first route shows, decided from the stored profiles, and the growing wait after
// repeated wrong PINs in the profile picker.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/active_profile.h"
#include "platform/settings_store.h"

namespace valdora::core {

// An "iptv_profiles" text that cannot be read as a profile list is copied here before the
// welcome screen could store a new list over it.
inline constexpr std::string_view kUnreadableProfilesKey = "iptv_profiles_unreadable";

enum class FirstScreen { Welcome, Dashboard, Picker };

struct StartupChoice {
    // The stored profiles in stored order, each "url" unscrambled.
    std::vector<ProfileRecord> profiles;
    // The unscrambled "active_profile_url"; none when absent or empty.
    std::optional<std::string> activeUrl;
    bool pinGate = false;
    std::optional<ProfileRecord> gateProfile;

    FirstScreen screen() const;
    // The plain address whose dashboard opens: the active one, else the first profile's.
    std::string dashboardUrl() const;
    // The address whose picker tile carries the strong ring (the same choice).
    std::string highlightedUrl() const { return dashboardUrl(); }
};

// Reads "iptv_profiles" and "active_profile_url" from `store` and decides. An unreadable list is
// logged, kept aside under kUnreadableProfilesKey and counts as no profiles.
[[nodiscard]] StartupChoice decideStartup(platform::SettingsStore& store);

}  // namespace valdora::core
