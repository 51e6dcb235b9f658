// The panel account: the credentials a profile address carries, and the account figures the
// panel reports, kept for the profile manager.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/task.h"

namespace valdora::catalogue {

// Account figures of the last panel account request (texts; not per profile).
inline constexpr std::string_view kXtreamMaxConnectionsKey = "xtream_max_connections";
inline constexpr std::string_view kXtreamActiveConsKey = "xtream_active_cons";
inline constexpr std::string_view kXtreamExpDateKey = "xtream_exp_date";
inline constexpr std::string_view kXtreamStatusKey = "xtream_status";
// Each figure's key beside the member of the panel's "user_info" it is read from.
inline constexpr std::pair<std::string_view, const char*> kAccountFigures[] = {
    {kXtreamMaxConnectionsKey, "max_connections"},
    {kXtreamActiveConsKey, "active_cons"},
    {kXtreamExpDateKey, "exp_date"},
    {kXtreamStatusKey, "status"},
};

// The prefix of an Xtream profile address: "xtream://" + server + ":::" + user + ":::" + pass.
inline constexpr std::string_view kXtreamScheme = "xtream://";

struct XtreamCredentials {
    std::string server;
    std::string username;
    std::string password;
    bool operator==(const XtreamCredentials&) const = default;
};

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

}  // namespace valdora::catalogue
