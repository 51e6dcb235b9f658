// The profile form of the welcome screen without its widgets: the checks of a save, the profile
// address it builds, the record it stores, and the form filled back from a stored profile.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/active_profile.h"

namespace valdora::profiles {

// True when `text` parses as an absolute URI whose scheme (any case) begins with "http".
[[nodiscard]] bool isHttpAddress(std::string_view text);
// The same, or a "file" scheme.
[[nodiscard]] bool isPlaylistAddress(std::string_view text);
// The host of an absolute URI; empty when it has none or does not parse.
[[nodiscard]] std::string addressHost(std::string_view text);
// The server address without the slashes it ends with.
[[nodiscard]] std::string withoutTrailingSlashes(std::string text);

// "xtream://" + server + ":::" + user name + ":::" + password, as given.
[[nodiscard]] std::string xtreamProfileUrl(std::string_view server, std::string_view username,
                                           std::string_view password);

// What the user typed; the tab decides which fields count.
struct ProfileForm {
    bool isXtream = false;
    std::string name;
    std::string m3uUrl;
    std::string server;
    std::string username;
    std::string password;
};

struct FormCheck {
    enum class Outcome {
        Ready,       // `name` and `profileUrl` hold what is stored
        Incomplete,  // a required address field is empty: the save stops without a message
        Refused,     // the save stops with the message `messageKey`
    };
    Outcome outcome = Outcome::Incomplete;
    std::string messageKey;
    std::string name;
    std::string profileUrl;
};

// The checks of a save, in order: the name, then the fields of the selected tab.
[[nodiscard]] FormCheck checkProfileForm(const ProfileForm& form);

// The stored "pin": the stored hash passed through, the hash of a typed PIN, or none.
[[nodiscard]] std::optional<std::string> storedPin(const std::string& pin, bool pinIsHashed);

// A record in key order: "name", "url" (plain: the list's owner scrambles it when it stores the
// record), "iconCode", "color", then "pin" when set. Indices outside the icon list or palette
// fall back to the first entry.
[[nodiscard]] core::ProfileRecord buildProfileRecord(const std::string& name,
                                                     const std::string& plainUrl, int iconIndex,
                                                     int colorIndex,
                                                     const std::optional<std::string>& pin);

// The form of an edit, filled from the edited address and its stored record.
struct EditFill {
    bool isXtream = false;
    std::string m3uUrl;
    std::string server;
    std::string username;
    std::string password;
    bool found =
        false;  // a stored record has the edited address (profile_list's core::findProfileByUrl)
    std::string name;
    int iconIndex = 0;
    std::optional<int> colorIndex;  // none: the palette holds no colour equal to the record's
    std::string pinHash;            // empty: no PIN
};

[[nodiscard]] EditFill fillFromProfile(const std::vector<core::ProfileRecord>& profiles,
                                       const std::string& editUrl);

}  // namespace valdora::profiles
