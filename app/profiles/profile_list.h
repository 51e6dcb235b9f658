// The one place that writes "iptv_profiles". Each change reads the stored list afresh and writes
// it back at once, with nothing awaited in between, so a change made elsewhere since the caller
// last looked is never written over. A stored list that cannot be read is never replaced.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/active_profile.h"
#include "platform/settings_store.h"

namespace valdora::profiles {

// The stored text is not a JSON list of objects of texts; nothing was written.
class ProfileListUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store did not commit the new list.
class ProfileListNotSaved : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stored profiles in order; empty when the key is absent. Throws ProfileListUnreadable.
[[nodiscard]] std::vector<core::ProfileRecord> readProfileList(
    platform::SettingsStore& store = platform::settings());

// The list a change starts from: the stored profiles, or none when the stored text is unreadable
// but already kept aside byte for byte under "iptv_profiles_unreadable". Throws
// ProfileListUnreadable otherwise.
[[nodiscard]] std::vector<core::ProfileRecord> profileListToUpdate(
    platform::SettingsStore& store = platform::settings());

// The compact JSON array of the profiles, each record's keys in their order.
[[nodiscard]] std::string profileListText(const std::vector<core::ProfileRecord>& profiles);

// Reads the stored list, lets `change` edit it and writes the result; returns what was written.
// Throws ProfileListUnreadable (nothing written) or ProfileListNotSaved.
std::vector<core::ProfileRecord> updateProfileList(
    const std::function<void(std::vector<core::ProfileRecord>&)>& change,
    platform::SettingsStore& store = platform::settings());

// As updateProfileList, and stores `activeUrl` (scrambled) under "active_profile_url" in the
// same transaction: the new list and the active profile are written together or not at all.
std::vector<core::ProfileRecord> updateProfileListAndActive(
    const std::function<void(std::vector<core::ProfileRecord>&)>& change,
    std::string_view activeUrl, platform::SettingsStore& store = platform::settings());

// The plain address of the profile to open after a restore: the active one, else the first
// stored one; empty when there is none. Throws ProfileListUnreadable.
[[nodiscard]] std::string restoredProfileUrl(platform::SettingsStore& store = platform::settings());

}  // namespace valdora::profiles
