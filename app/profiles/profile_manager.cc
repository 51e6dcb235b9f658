#include "app/profiles/profile_manager.h"

#include <charconv>
#include <ctime>
#include <utility>

#include "app/core/localisation.h"
#include "app/core/profile_appearance.h"
#include "app/core/stored_url.h"
#include "app/profiles/profile_form.h"
#include "app/profiles/profile_list.h"
#include "platform/text.h"

namespace valdora::profiles {

using core::ProfileRecord;

std::string profileField(const ProfileRecord& profile, const char* key) {
    auto found = profile.find(key);
    return found == profile.end() ? std::string() : found->second;
}

std::vector<ProfileRecord> plainProfiles(const std::vector<ProfileRecord>& stored) {
    std::vector<ProfileRecord> plain = stored;
    for (ProfileRecord& profile : plain) {
        profile["url"] = core::_decodeUrl(profileField(profile, "url"));
    }
    return plain;
}

int dragMoveDelta(int oldIndex, int newIndex) {
    return newIndex > oldIndex ? newIndex - 1 - oldIndex : newIndex - oldIndex;
}

bool moveProfile(std::vector<ProfileRecord>& profiles, int index, int delta) {
    const int count = static_cast<int>(profiles.size());
    const int target = index + delta;
    if (index < 0 || index >= count || target < 0 || target >= count) {
        return false;
    }
    ProfileRecord moved = std::move(profiles[static_cast<std::size_t>(index)]);
    profiles.erase(profiles.begin() + index);
    profiles.insert(profiles.begin() + target, std::move(moved));
    return true;
}

ProfileRef profileRefAt(const std::vector<ProfileRecord>& plain, int index) {
    ProfileRef ref;
    if (index < 0 || static_cast<std::size_t>(index) >= plain.size()) {
        ref.occurrence = -1;
        return ref;
    }
    const ProfileRecord& at = plain[static_cast<std::size_t>(index)];
    ref.name = profileField(at, "name");
    ref.url = profileField(at, "url");
    for (int i = 0; i < index; ++i) {
        const ProfileRecord& earlier = plain[static_cast<std::size_t>(i)];
        if (profileField(earlier, "name") == ref.name && profileField(earlier, "url") == ref.url) {
            ++ref.occurrence;
        }
    }
    return ref;
}

std::optional<std::size_t> findProfile(const std::vector<ProfileRecord>& stored,
                                       const ProfileRef& ref) {
    int seen = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (profileField(stored[i], "name") == ref.name &&
            core::_decodeUrl(profileField(stored[i], "url")) == ref.url) {
            if (seen == ref.occurrence) {
                return i;
            }
            ++seen;
        }
    }
    return std::nullopt;
}

namespace {

// Runs `change` on the record that `ref` names in the freshly read list and writes the list;
// none, with nothing written, when that record is gone.
template <typename Change>
std::optional<std::vector<ProfileRecord>> storeAt(const ProfileRef& ref, Change change,
                                                  platform::SettingsStore& store) {
    std::vector<ProfileRecord> current = readProfileList(store);
    if (!findProfile(current, ref)) {
        return std::nullopt;
    }
    std::vector<ProfileRecord> written = updateProfileList(
        [&](std::vector<ProfileRecord>& profiles) {
            if (std::optional<std::size_t> at = findProfile(profiles, ref)) {
                change(profiles, *at);
            }
        },
        store);
    return plainProfiles(written);
}

}  // namespace

std::optional<std::vector<ProfileRecord>> storeMove(const ProfileRef& ref, int delta,
                                                    platform::SettingsStore& store) {
    return storeAt(
        ref,
        [delta](std::vector<ProfileRecord>& profiles, std::size_t at) {
            moveProfile(profiles, static_cast<int>(at), delta);
        },
        store);
}

std::optional<std::vector<ProfileRecord>> storeEdit(const ProfileRef& ref,
                                                    const ProfileRecord& record,
                                                    platform::SettingsStore& store) {
    ProfileRecord scrambled = record;
    scrambled["url"] = core::_encodeUrl(profileField(record, "url"));
    return storeAt(
        ref,
        [&scrambled](std::vector<ProfileRecord>& profiles, std::size_t at) {
            profiles[at] = ProfileRecord(scrambled);
        },
        store);
}

std::optional<std::vector<ProfileRecord>> storeDelete(const ProfileRef& ref,
                                                      platform::SettingsStore& store) {
    std::optional<std::vector<ProfileRecord>> left = storeAt(
        ref,
        [](std::vector<ProfileRecord>& profiles, std::size_t at) {
            profiles.erase(profiles.begin() + static_cast<std::ptrdiff_t>(at));
        },
        store);
    if (!left) {
        return left;
    }
    const std::string active =
        core::_decodeUrl(store.getString(core::kActiveProfileUrlKey).value_or(""));
    bool activeStillStored = false;
    for (const ProfileRecord& profile : *left) {
        activeStillStored = activeStillStored || profileField(profile, "url") == active;
    }
    if (left->empty() || (active == ref.url && !activeStillStored)) {
        store.remove(core::kActiveProfileUrlKey);
    }
    return left;
}

namespace {

std::string withoutTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

}  // namespace

ProfileEditCheck checkProfileEdit(const ProfileEdit& edit) {
    namespace text = platform::text;
    ProfileEditCheck check;
    const std::string name = text::trim(edit.name);
    std::string url;
    if (edit.isXtream) {
        const std::string server = withoutTrailingSlashes(text::trim(edit.server));
        const std::string username = text::trim(edit.username);
        const std::string password = text::trim(edit.password);
        if (name.empty() || server.empty() || username.empty() || password.empty()) {
            return check;
        }
        if (!isHttpAddress(server)) {
            check.outcome = ProfileEditCheck::Outcome::InvalidServer;
            return check;
        }
        url = xtreamProfileUrl(server, username, password);
    } else {
        url = text::trim(edit.url);
    }
    if (name.empty() || url.empty()) {
        return check;
    }
    check.outcome = ProfileEditCheck::Outcome::Ready;
    check.record = buildProfileRecord(name, url, edit.iconIndex, edit.colorIndex,
                                      storedPin(edit.pin, edit.pinIsHashed));
    check.record["url"] = url;
    return check;
}

ProfileEdit editFromProfile(const ProfileRecord& profile) {
    ProfileEdit edit;
    edit.name = profileField(profile, "name");
    const std::string url = profileField(profile, "url");
    if (std::optional<core::XtreamCredentials> creds = core::_parseXtreamProfileUrl(url)) {
        edit.isXtream = true;
        edit.server = creds->server;
        edit.username = creds->username;
        edit.password = creds->password;
    } else {
        edit.url = url;
    }
    edit.iconIndex = core::_profileIconIdx(profile);
    edit.colorIndex = core::_profileColorIdx(profile);
    edit.pin = profileField(profile, "pin");
    edit.pinIsHashed = true;
    return edit;
}

std::string localProfileDate(std::chrono::sys_seconds seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds.time_since_epoch().count());
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) {
        return core::_fmtProfileDate(seconds);
    }
    return core::_fmtProfileDate(
        std::chrono::year_month_day(std::chrono::year(local.tm_year + 1900),
                                    std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                    std::chrono::day(static_cast<unsigned>(local.tm_mday))));
}

std::optional<XtreamAccountCard> xtreamAccountCard(const std::optional<std::string>& activeUrl,
                                                   const std::string& maxConnections,
                                                   const std::string& activeConnections,
                                                   const std::string& expDate,
                                                   std::chrono::system_clock::time_point now) {
    if (!activeUrl || maxConnections.empty()) {
        return std::nullopt;
    }
    const bool panel = activeUrl->starts_with(core::kXtreamScheme) ||
                       core::_extractXtreamCredsFromM3uUrl(*activeUrl).has_value();
    if (!panel) {
        return std::nullopt;
    }
    XtreamAccountCard card;
    card.connections =
        core::t("xtream_connections") + ": " + activeConnections + " / " + maxConnections;
    long long seconds = 0;
    const char* first = expDate.data();
    const char* last = first + expDate.size();
    auto [end, error] = std::from_chars(first, last, seconds);
    if (error == std::errc() && end == last && seconds >= 1) {
        const std::chrono::sys_seconds expiry{std::chrono::seconds(seconds)};
        card.expiry = core::t("xtream_expires") + ": " + localProfileDate(expiry);
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(
            expiry - std::chrono::time_point_cast<std::chrono::seconds>(now));
        card.expiryWarns = left.count() / 86400 <= 3;
    }
    return card;
}

}  // namespace valdora::profiles
