// The active profile, the panel credentials carried by profile addresses, and the panel's
// account figures kept for the profile manager.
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

// Account figures of the last panel account request (texts; not per profile).
inline constexpr std::string_view kXtreamMaxConnectionsKey = "xtream_max_connections";
inline constexpr std::string_view kXtreamActiveConsKey = "xtream_active_cons";
inline constexpr std::string_view kXtreamExpDateKey = "xtream_exp_date";
inline constexpr std::string_view kXtreamStatusKey = "xtream_status";

// The prefix of an Xtream profile address: "xtream://" + server + ":::" + user + ":::" + pass.
inline constexpr std::string_view kXtreamScheme = "xtream://";

struct XtreamCredentials {
    std::string server;
    std::string username;
    std::string password;
    bool operator==(const XtreamCredentials&) const = default;
};

// The profiles of an "iptv_profiles" text. A field other than "name", "url", "iconCode", "color"
// and "pin" whose value is not a text (one a later version added) is left out. Throws
// std::runtime_error when the text is not JSON, not a list, or holds an element that is not an
// object or one of those five fields as anything but a text.
[[nodiscard]] std::vector<ProfileRecord> parseStoredProfiles(std::string_view json);

// A copy of the stored profile whose unscrambled "url" equals the unscrambled
// "active_profile_url", with "url" set to the plain address; nothing when there is no active
// address, no list or no match. Throws when "iptv_profiles" cannot be read as a profile list.
[[nodiscard]] platform::Task<std::optional<ProfileRecord>> _getActiveProfile();

// Server, user name and password of "xtream://server:::user:::pass" (pieces after the third are
// ignored, none is trimmed); nothing for any other text.
[[nodiscard]] std::optional<XtreamCredentials> _parseXtreamProfileUrl(std::string_view url);

// The credentials of a playlist address whose path ends in "get.php" (any case) with non-empty
// "username" and "password" query values; the server is scheme, host and a non-default port.
[[nodiscard]] std::optional<XtreamCredentials> _extractXtreamCredsFromM3uUrl(std::string_view url);

// Asks the panel for its account information and stores the four "xtream_*" keys. Never fails
// and logs nothing; a refused, late or unreadable answer leaves the keys as they were.
platform::Task<void> _fetchAndStoreXtreamAccountInfo(std::string server, std::string username,
                                                     std::string password);

}  // namespace valdora::core
