// The active profile: the stored profile list's records and the one the user chose.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/task.h"

namespace valdora::core {

// One stored profile: texts under "name", "url", and optionally "iconCode", "color", "pin",
// kept in their stored order.
using ProfileRecord = nlohmann::ordered_map<std::string, std::string>;

// The text under `key`, or "" when the profile has none.
[[nodiscard]] std::string profileField(const ProfileRecord& profile, const char* key);

inline constexpr std::string_view kProfilesKey = "iptv_profiles";
inline constexpr std::string_view kActiveProfileUrlKey = "active_profile_url";

// The profiles of an "iptv_profiles" text. A field other than "name", "url", "iconCode", "color"
// and "pin" whose value is not a text (one a later version added) is left out. Throws
// std::runtime_error when the text is not JSON, not a list, or holds an element that is not an
// object or one of those five fields as anything but a text.
[[nodiscard]] std::vector<ProfileRecord> parseStoredProfiles(std::string_view json);

// A copy of the stored profile whose unscrambled "url" equals the unscrambled
// "active_profile_url", with "url" set to the plain address; nothing when there is no active
// address, no list or no match. Throws when "iptv_profiles" cannot be read as a profile list.
[[nodiscard]] platform::Task<std::optional<ProfileRecord>> _getActiveProfile();

}  // namespace valdora::core
