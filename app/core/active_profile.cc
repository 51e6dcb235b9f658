#include "app/core/active_profile.h"

#include <exception>
#include <stdexcept>

#include "app/core/profile_list.h"
#include "platform/json_text.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace valdora::core {

namespace {

// The fields this version reads from a profile record. A later version may add fields of other
// types; those are left out of the record rather than making the whole list unreadable.
bool isProfileField(std::string_view key) {
    for (std::string_view field : {"name", "url", "iconCode", "color", "pin"}) {
        if (key == field) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<ProfileRecord> parseStoredProfiles(std::string_view json) {
    // Ordered, so a profile written back keeps its stored key order.
    auto parsed = platform::json::parseOrDiscard<nlohmann::ordered_json>(json);
    if (parsed.is_discarded()) {
        throw std::runtime_error("iptv_profiles is not valid JSON");
    }
    if (!parsed.is_array()) {
        throw std::runtime_error("iptv_profiles is not a list");
    }
    std::vector<ProfileRecord> profiles;
    profiles.reserve(parsed.size());
    for (const auto& element : parsed) {
        if (!element.is_object()) {
            throw std::runtime_error("iptv_profiles holds an entry that is not an object");
        }
        ProfileRecord profile;
        for (const auto& [key, value] : element.items()) {
            if (value.is_string()) {
                profile[key] = value.get<std::string>();
            } else if (isProfileField(key)) {
                throw std::runtime_error("iptv_profiles holds a value that is not a text");
            }
        }
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

platform::Task<std::optional<ProfileRecord>> _getActiveProfile() {
    auto& store = platform::settings();
    std::optional<std::string> activeUrl = core::storedActiveUrl(store);
    if (!activeUrl) {
        co_return std::nullopt;
    }
    std::vector<ProfileRecord> stored = core::readProfileList(store);
    std::optional<std::size_t> at = core::findProfileByUrl(stored, *activeUrl);
    if (!at) {
        co_return std::nullopt;
    }
    ProfileRecord profile = stored[*at];
    profile["url"] = *activeUrl;
    co_return profile;
}

std::string profileField(const ProfileRecord& profile, const char* key) {
    auto found = profile.find(key);
    return found == profile.end() ? std::string() : found->second;
}

}  // namespace valdora::core
