// The profile manager's rules without its widgets: where a dragged card lands, the edit dialog's
// checks, and the active panel account's card. Its reads and writes of the stored profiles go
// through the list's owner, profile_list.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/core/active_profile.h"
#include "app/core/profile_list.h"

namespace valdora::profiles {

// The move of a card dragged from `oldIndex` and dropped at gap `newIndex` (0 = before the
// first card, count = after the last).
[[nodiscard]] int dragMoveDelta(int oldIndex, int newIndex);

// The edit dialog's fields as they stand when Save is pressed.
struct ProfileEdit {
    bool isXtream = false;
    std::string name;
    std::string url;  // the whole address of a profile that is not an Xtream one
    std::string server;
    std::string username;
    std::string password;
    int iconIndex = 0;
    int colorIndex = 0;
    std::string pin;
    bool pinIsHashed = true;
};

struct ProfileEditCheck {
    enum class Outcome {
        Ready,          // `record` is the new record (plain "url", keys in stored order)
        Incomplete,     // a field is empty: nothing is saved and nothing said
        InvalidServer,  // the server is not an http(s) address
    };
    Outcome outcome = Outcome::Incomplete;
    core::ProfileRecord record;
};

[[nodiscard]] ProfileEditCheck checkProfileEdit(const ProfileEdit& edit);

// The dialog's starting fields for a stored profile (plain "url").
[[nodiscard]] ProfileEdit editFromProfile(const core::ProfileRecord& profile);

// The card above the list for an active panel account.
struct XtreamAccountCard {
    std::string connections;            // "Active / Max Connections: 1 / 2"
    std::optional<std::string> expiry;  // "Expires: 05.03.2026"
    bool expiryWarns = false;           // 3 whole days left or fewer (a past date included)
};

// None unless `activeUrl` is a panel account (an Xtream address or a get.php playlist with
// credentials) and `maxConnections` is non-empty. `expDate` counts seconds since the epoch.
[[nodiscard]] std::optional<XtreamAccountCard> xtreamAccountCard(
    const std::optional<std::string>& activeUrl, const std::string& maxConnections,
    const std::string& activeConnections, const std::string& expDate,
    std::chrono::system_clock::time_point now);

// Day, month and year of `seconds` after the epoch in local time, as DD.MM.YYYY.
[[nodiscard]] std::string localProfileDate(std::chrono::sys_seconds seconds);

}  // namespace valdora::profiles
