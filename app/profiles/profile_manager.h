// The profile manager without its widgets: moving, editing and deleting stored profiles, the
// edit dialog's checks, and the active panel account's card.
//
// Every write reads "iptv_profiles" afresh and finds its record by name and address (never by a
// position the screen remembered), so a profile stored meanwhile by another screen is kept.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/core/active_profile.h"
#include "platform/settings_store.h"

namespace valdora::profiles {

// The stored profiles with each "url" unscrambled (the empty text when a record has none).
[[nodiscard]] std::vector<core::ProfileRecord> plainProfiles(
    const std::vector<core::ProfileRecord>& stored);

// The field of a profile map, or the empty text.
[[nodiscard]] std::string profileField(const core::ProfileRecord& profile, const char* key);

// The move of a card dragged from `oldIndex` and dropped at gap `newIndex` (0 = before the
// first card, count = after the last).
[[nodiscard]] int dragMoveDelta(int oldIndex, int newIndex);

// Moves the profile at `index` by `delta`; false (and no change) when either end is outside.
bool moveProfile(std::vector<core::ProfileRecord>& profiles, int index, int delta);

// Which stored record a card stands for: its name, its plain address, and how many earlier
// cards carry the same two.
struct ProfileRef {
    std::string name;
    std::string url;
    int occurrence = 0;
};
[[nodiscard]] ProfileRef profileRefAt(const std::vector<core::ProfileRecord>& plain, int index);
// The position of `ref` in `stored` (scrambled records), or none.
[[nodiscard]] std::optional<std::size_t> findProfile(const std::vector<core::ProfileRecord>& stored,
                                                     const ProfileRef& ref);

// The writes of the manager. Each returns the list as now stored (plain addresses), or none
// when the referenced record is no longer stored (then nothing is written). Each throws
// ProfileListUnreadable (nothing written) or ProfileListNotSaved.
std::optional<std::vector<core::ProfileRecord>> storeMove(
    const ProfileRef& ref, int delta, platform::SettingsStore& store = platform::settings());
// `record` holds the plain address; it is stored scrambled in the referenced record's place.
std::optional<std::vector<core::ProfileRecord>> storeEdit(
    const ProfileRef& ref, const core::ProfileRecord& record,
    platform::SettingsStore& store = platform::settings());
// Deleting the profile that "active_profile_url" names, when no other stored profile has that
// address, removes the key: the start-up then opens the first profile, never a deleted one.
// Deleting the last profile removes it as well.
std::optional<std::vector<core::ProfileRecord>> storeDelete(
    const ProfileRef& ref, platform::SettingsStore& store = platform::settings());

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
