/*
 * Reads, changes and writes the stored profile list together with the active profile's address.
 * Addresses are scrambled in the store and plain for callers, so records are scrambled on the way
 * in and unscrambled in what is returned. Each change to the list reads it afresh, edits that copy
 * and passes it to writeProfiles, which saves list and active address together and then refreshes
 * the allowed hosts. Managers name a record by a ProfileRef rather than by position, so a list
 * that changed in between does not lead to the wrong record.
 */
#include "app/core/profile_list.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <string_view>
#include <utility>

#include "app/base/http_overrides_native.h"
#include "app/base/stored_url.h"
#include "app/core/first_screen.h"
#include "platform/log.h"

namespace valdora::core {

using core::ProfileRecord;

std::vector<ProfileRecord> plainProfiles(const std::vector<ProfileRecord>& stored) {
    std::vector<ProfileRecord> plain = stored;
    for (ProfileRecord& profile : plain) {
        // Assigning through the key also adds "url" to a record that lacked it.
        profile["url"] = base::_decodeUrl(profileField(profile, "url"));
    }
    return plain;
}

std::string profileListText(const std::vector<ProfileRecord>& profiles) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ProfileRecord& profile : profiles) {
        nlohmann::ordered_json record = nlohmann::ordered_json::object();
        for (const auto& [key, value] : profile) {
            record[key] = value;
        }
        list.push_back(std::move(record));
    }
    // The replace handler swaps invalid UTF-8 for the replacement character; the default handler
    // would throw, and one bad byte in a name would block the save.
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<ProfileRecord> readProfileList(platform::SettingsStore& store) {
    // A key that exists but yields no text is an error, not an empty list; treating it as empty
    // would let the next save overwrite it.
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
        // Parser errors are turned into one type, so callers need to catch only
        // ProfileListUnreadable.
        throw ProfileListUnreadable(error.what());
    }
}

namespace {

// An unreadable list already kept aside, byte for byte, by the first-screen check may be
// replaced: its text is not lost, and otherwise no profile could ever be saved again.
bool keptAside(platform::SettingsStore& store) {
    std::optional<std::string> stored = store.getString(core::kProfilesKey);
    // A value that is not a text gives no string here, so it never counts as kept aside.
    return stored && store.getString(core::kUnreadableProfilesKey) == stored;
}

}  // namespace

// Gives an empty list to build on only when the unreadable text has a copy; otherwise the error
// goes on to the caller and nothing is overwritten.
std::vector<ProfileRecord> profileListToUpdate(platform::SettingsStore& store) {
    try {
        return readProfileList(store);
    } catch (const ProfileListUnreadable&) {
        if (keptAside(store)) {
            return {};
        }
        throw;
    }
}

// Tells beforehand whether profileListToUpdate would start from an empty list in place of an
// unreadable one. A readable list gives false, and so does an unreadable one without a copy.
bool profileListReplacedBySave(platform::SettingsStore& store) {
    try {
        (void)readProfileList(store);
        return false;
    } catch (const ProfileListUnreadable&) {
        return keptAside(store);
    }
}

// True for an unreadable value as well, since only the key's presence is checked.
bool profileListStored(platform::SettingsStore& store) {
    return store.contains(core::kProfilesKey);
}

std::optional<std::string> storedActiveUrl(platform::SettingsStore& store) {
    std::string stored = store.getString(core::kActiveProfileUrlKey).value_or("");
    return stored.empty() ? std::nullopt : std::optional(base::_decodeUrl(stored));
}

// The active address wins without the list being read, so an unreadable list throws only when no
// active address is stored.
std::string restoredProfileUrl(platform::SettingsStore& store) {
    if (std::optional<std::string> active = storedActiveUrl(store)) {
        return *active;
    }
    std::vector<ProfileRecord> profiles = readProfileList(store);
    if (profiles.empty()) {
        return {};
    }
    return base::_decodeUrl(profileField(profiles.front(), "url"));
}

ProfileRef profileRefAt(const std::vector<ProfileRecord>& plain, int index) {
    ProfileRef ref;
    if (index < 0 || static_cast<std::size_t>(index) >= plain.size()) {
        // findProfile counts matches from 0 upwards, so -1 matches no record.
        ref.occurrence = -1;
        return ref;
    }
    const ProfileRecord& at = plain[static_cast<std::size_t>(index)];
    ref.name = profileField(at, "name");
    ref.url = profileField(at, "url");
    // Profiles may share both name and address; counting the equal ones before this position tells
    // them apart. The third of three identical records has two before it.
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
    // Counts matches in list order, so occurrence 1 returns the second record with this name and
    // address, and nothing if only one is left.
    int seen = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (profileField(stored[i], "name") == ref.name &&
            base::_decodeUrl(profileField(stored[i], "url")) == ref.url) {
            if (seen == ref.occurrence) {
                return i;
            }
            ++seen;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> findProfileByUrl(const std::vector<ProfileRecord>& stored,
                                            const std::string& plainUrl) {
    const std::string scrambled = base::_encodeUrl(plainUrl);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const std::string url = profileField(stored[i], "url");
        // Comparing the scrambled text first can save the decoding; the decoded comparison also
        // finds an address whose stored form differs from what _encodeUrl gives now. The first
        // match wins.
        if (url == scrambled || base::_decodeUrl(url) == plainUrl) {
            return i;
        }
    }
    return std::nullopt;
}

bool moveProfile(std::vector<ProfileRecord>& profiles, int index, int delta) {
    const int count = static_cast<int>(profiles.size());
    const int target = index + delta;
    if (index < 0 || index >= count || target < 0 || target >= count) {
        return false;
    }
    ProfileRecord moved = std::move(profiles[static_cast<std::size_t>(index)]);
    profiles.erase(profiles.begin() + index);
    // The target is the final position, so it needs no correction after the erase: moving A in [A,
    // B, C] by 2 leaves [B, C], and inserting at 2 gives [B, C, A].
    profiles.insert(profiles.begin() + target, std::move(moved));
    return true;
}

namespace {

// Expects a plain address; each record from a caller must pass through here once before it joins
// the stored list.
ProfileRecord scrambled(ProfileRecord record) {
    record["url"] = base::_encodeUrl(profileField(record, "url"));
    return record;
}

// What a change does to "active_profile_url" beside the list.
struct ActiveChange {
    enum class Kind { Keep, Set, Remove };
    Kind kind = Kind::Keep;
    std::string plainUrl;  // for Set

    static ActiveChange keep() { return {}; }
    static ActiveChange set(std::string url) { return {Kind::Set, std::move(url)}; }
    static ActiveChange remove() { return {Kind::Remove, {}}; }
};

// Writes the list, and the active profile as `active` says, in one transaction.
void writeProfiles(const std::vector<ProfileRecord>& profiles, const ActiveChange& active,
                   platform::SettingsStore& store) {
    const std::string text = profileListText(profiles);
    // The values below are views, so both texts are named locals that live until setStrings
    // returns.
    const std::string activeText =
        active.kind == ActiveChange::Kind::Set ? base::_encodeUrl(active.plainUrl) : "";
    std::vector<std::pair<std::string_view, std::string_view>> values = {
        {core::kProfilesKey, text}};
    std::vector<std::string_view> removed;
    if (active.kind == ActiveChange::Kind::Set) {
        values.emplace_back(core::kActiveProfileUrlKey, activeText);
    } else if (active.kind == ActiveChange::Kind::Remove) {
        removed.push_back(core::kActiveProfileUrlKey);
    }
    if (!store.setStrings(values, removed)) {
        // Thrown before the allowed hosts are touched, so after a failed save they still fit the
        // old list.
        throw ProfileListNotSaved("iptv_profiles could not be written");
    }
    core::_syncAllowedHosts(profiles);
}

// A manager's change of the record that `ref` names in the list as stored now: `change` edits
// the list and says what becomes of the active profile, whose stored plain address it is given.
using RecordChange = std::function<ActiveChange(std::vector<ProfileRecord>&, std::size_t,
                                                const std::optional<std::string>&)>;

// Shared path of move, edit and delete. A reference that no longer matches returns nothing and
// writes nothing; read and write errors pass through to the caller. The callback runs before the
// write and sees the list with scrambled addresses.
std::optional<StoredProfiles> changeRecord(const ProfileRef& ref, const RecordChange& change,
                                           platform::SettingsStore& store) {
    std::vector<ProfileRecord> profiles = readProfileList(store);
    std::optional<std::size_t> at = findProfile(profiles, ref);
    if (!at) {
        return std::nullopt;
    }
    std::optional<std::string> active = storedActiveUrl(store);
    const ActiveChange activeChange = change(profiles, *at, active);
    writeProfiles(profiles, activeChange, store);
    // Repeats the active change on the local value, so the result matches the store without a
    // second read.
    if (activeChange.kind == ActiveChange::Kind::Set) {
        active = activeChange.plainUrl;
    } else if (activeChange.kind == ActiveChange::Kind::Remove) {
        active.reset();
    }
    return StoredProfiles{plainProfiles(profiles), std::move(active)};
}

bool storesUrl(const std::vector<ProfileRecord>& stored, const std::string& plainUrl) {
    for (const ProfileRecord& profile : stored) {
        if (base::_decodeUrl(profileField(profile, "url")) == plainUrl) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<ProfileRecord> storeAddedProfiles(const std::vector<ProfileRecord>& added,
                                              bool makeLastActive, platform::SettingsStore& store) {
    // An unreadable list throws here, before anything is written, even when a copy was kept aside.
    std::vector<ProfileRecord> profiles = readProfileList(store);
    for (const ProfileRecord& record : added) {
        profiles.push_back(scrambled(record));
    }
    // With nothing added there is no last record to take an address from, so the active profile
    // stays.
    const bool activates = makeLastActive && !added.empty();
    writeProfiles(
        profiles,
        activates ? ActiveChange::set(profileField(added.back(), "url")) : ActiveChange::keep(),
        store);
    return plainProfiles(profiles);
}

// Replaces the first record with the edited address, or appends when there is no such address or
// it is no longer stored. The whole record is replaced, so fields the caller leaves out are
// dropped. The saved profile becomes the active one in either case.
std::vector<ProfileRecord> storeEditorProfile(const ProfileRecord& record,
                                              const std::optional<std::string>& editUrl,
                                              platform::SettingsStore& store) {
    std::vector<ProfileRecord> profiles = profileListToUpdate(store);
    std::optional<std::size_t> at = editUrl ? findProfileByUrl(profiles, *editUrl) : std::nullopt;
    if (at) {
        profiles[*at] = scrambled(record);
    } else {
        profiles.push_back(scrambled(record));
    }
    writeProfiles(profiles, ActiveChange::set(profileField(record, "url")), store);
    return plainProfiles(profiles);
}

std::optional<StoredProfiles> storeMove(const ProfileRef& ref, int delta,
                                        platform::SettingsStore& store) {
    return changeRecord(
        ref,
        [delta](std::vector<ProfileRecord>& profiles, std::size_t at,
                const std::optional<std::string>&) {
            // A move past either end leaves the order as it was; the list is still written and
            // returned.
            moveProfile(profiles, static_cast<int>(at), delta);
            return ActiveChange::keep();
        },
        store);
}

std::optional<StoredProfiles> storeEdit(const ProfileRef& ref, const ProfileRecord& record,
                                        platform::SettingsStore& store) {
    return changeRecord(
        ref,
        [&](std::vector<ProfileRecord>& profiles, std::size_t at,
            const std::optional<std::string>& active) {
            profiles[at] = scrambled(record);
            // When the edited profile's address is the active one, the active address must follow
            // it, or it would go on naming the old address.
            return active == ref.url ? ActiveChange::set(profileField(record, "url"))
                                     : ActiveChange::keep();
        },
        store);
}

std::optional<StoredProfiles> storeDelete(const ProfileRef& ref, platform::SettingsStore& store) {
    return changeRecord(
        ref,
        [&](std::vector<ProfileRecord>& profiles, std::size_t at,
            const std::optional<std::string>& active) {
            profiles.erase(profiles.begin() + static_cast<std::ptrdiff_t>(at));
            // Checked after the erase, so another profile with the same address keeps it active.
            // With two records sharing the active address, deleting one changes nothing and
            // deleting the second removes it.
            const bool activeGone = active == ref.url && !storesUrl(profiles, *active);
            // An empty list drops the active address even if it belonged to no stored profile.
            return profiles.empty() || activeGone ? ActiveChange::remove() : ActiveChange::keep();
        },
        store);
}

void syncAllowedHostsWithStore(platform::SettingsStore& store) {
    try {
        _syncAllowedHosts(readProfileList(store));
    } catch (const ProfileListUnreadable& error) {
        platform::log(std::string("[SSL] Profil listesi okunamadı: ") + error.what());
        // An empty list clears hosts allowed earlier, so an unreadable list does not leave old
        // exceptions in force.
        _syncAllowedHosts({});
    }
}

void _syncAllowedHosts(const std::vector<ProfileRecord>& profiles) {
    std::vector<std::string> urls;
    for (const auto& profile : profiles) {
        auto url = profile.find("url");
        urls.push_back(base::_decodeUrl(url == profile.end() ? std::string() : url->second));
    }
    base::allowHostsOf(urls);
}

void _syncAllowedHosts() {
    syncAllowedHostsWithStore();
}

// Writes only the active address, without checking that a profile has it. Failure is reported by
// the return value, unlike the list writers, which throw.
bool storeActiveProfile(const std::string& plainUrl, platform::SettingsStore& store) {
    return store.setString(core::kActiveProfileUrlKey, base::_encodeUrl(plainUrl));
}

}  // namespace valdora::core
