/*
 * Reads, edits and rewrites the stored profile list. Both update functions run through one helper
 * that reads the list, lets the caller edit a copy, serialises it and stores it with a single
 * write; they differ in whether the active address goes along. An unreadable list stops an update
 * with an exception, unless the same text is also held under a second key, in which case the
 * update starts from an empty list.
 */
#include "app/profiles/profile_list.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>

#include "app/core/first_screen.h"
#include "app/core/stored_url.h"

namespace valdora::profiles {

std::vector<core::ProfileRecord> readProfileList(platform::SettingsStore& store) {
    // A key that is present but yields no text must not pass for an absent one: the list would
    // look empty, and the next update would overwrite the value.
    if (store.contains(core::kProfilesKey) && !store.getString(core::kProfilesKey)) {
        throw ProfileListUnreadable("iptv_profiles is not stored as a text");
    }
    std::optional<std::string> stored = store.getString(core::kProfilesKey);
    if (!stored) {
        return {};
    }
    try {
        return core::parseStoredProfiles(*stored);
    } catch (const std::exception& error) {
        // Parse errors get the same type as the failure above, so profileListToUpdate has one
        // exception to catch.
        throw ProfileListUnreadable(error.what());
    }
}

std::string profileListText(const std::vector<core::ProfileRecord>& profiles) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const core::ProfileRecord& profile : profiles) {
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        for (const auto& [key, value] : profile) {
            record[key] = value;
        }
        list.push_back(std::move(record));
    }
    // Invalid UTF-8 in a value is replaced by U+FFFD; with the default handler dump would throw,
    // and one bad name would block saving the whole list.
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

// An unreadable list already kept aside, byte for byte, by the first-screen check may be
// replaced: its text is not lost, and otherwise no profile could ever be saved again.
bool keptAside(platform::SettingsStore& store) {
    std::optional<std::string> stored = store.getString(core::kProfilesKey);
    // The first test matters: if neither key held a text, two empty optionals would compare equal
    // and the list would wrongly count as kept.
    return stored && store.getString(core::kUnreadableProfilesKey) == stored;
}

}  // namespace

std::vector<core::ProfileRecord> profileListToUpdate(platform::SettingsStore& store) {
    try {
        return readProfileList(store);
    } catch (const ProfileListUnreadable&) {
        if (keptAside(store)) {
            return {};
        }
        // Leaves before anything is written, so the stored text stays as it is.
        throw;
    }
}

namespace {

// Reads the list to change, lets `change` edit it, and has `write` store the list's text.
std::vector<core::ProfileRecord> changeProfileList(
    const std::function<void(std::vector<core::ProfileRecord>&)>& change,
    platform::SettingsStore& store, const std::function<bool(const std::string&)>& write) {
    std::vector<core::ProfileRecord> profiles = profileListToUpdate(store);
    // The edit works on a local copy, so an exception thrown by it leaves the store unchanged.
    change(profiles);
    if (!write(profileListText(profiles))) {
        throw ProfileListNotSaved("iptv_profiles could not be written");
    }
    return profiles;
}

}  // namespace

std::vector<core::ProfileRecord> updateProfileList(
    const std::function<void(std::vector<core::ProfileRecord>&)>& change,
    platform::SettingsStore& store) {
    return changeProfileList(change, store, [&store](const std::string& text) {
        return store.setString(core::kProfilesKey, text);
    });
}

std::vector<core::ProfileRecord> updateProfileListAndActive(
    const std::function<void(std::vector<core::ProfileRecord>&)>& change,
    std::string_view activeUrl, platform::SettingsStore& store) {
    // Capturing the view and the store reference is enough, because the lambda runs before
    // changeProfileList returns.
    return changeProfileList(change, store, [&store, activeUrl](const std::string& text) {
        return store.setStrings(
            {{core::kProfilesKey, text}, {core::kActiveProfileUrlKey, activeUrl}});
    });
}

std::string restoredProfileUrl(platform::SettingsStore& store) {
    std::string active = store.getString(core::kActiveProfileUrlKey).value_or("");
    if (!active.empty()) {
        return core::_decodeUrl(active);
    }
    // The list is read only when the active address is absent or empty, so an unreadable list
    // throws from here in that case alone.
    std::vector<core::ProfileRecord> profiles = readProfileList(store);
    if (profiles.empty()) {
        return {};
    }
    auto url = profiles.front().find("url");
    // A first record without "url" is treated like one whose address is empty.
    return core::_decodeUrl(url == profiles.front().end() ? std::string() : url->second);
}

}  // namespace valdora::profiles
