// The one owner of the stored profile list "iptv_profiles" and, with it, of "active_profile_url":
// it reads, finds, adds, edits, moves and deletes profiles. Each change reads the stored list
// afresh and writes it back at once, with nothing awaited in between, so a change made elsewhere
// since the caller last looked is never written over; a change that also sets or removes the
// active profile writes both keys in one transaction. A stored list that cannot be read is never
// replaced.
//
// Records handed in and out carry the plain address under "url" unless a function says
// otherwise; the store holds it scrambled.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/active_profile.h"
#include "platform/settings_store.h"

namespace valdora::core {

// The stored text is not a JSON list of objects of texts; nothing was written.
class ProfileListUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store did not commit the new list; nothing was written.
class ProfileListNotSaved : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --- records ---

using core::profileField;

// The stored profiles with each "url" unscrambled (the empty text when a record has none).
[[nodiscard]] std::vector<core::ProfileRecord> plainProfiles(
    const std::vector<core::ProfileRecord>& stored);

// The compact JSON array of the profiles, each record's keys in their order.
[[nodiscard]] std::string profileListText(const std::vector<core::ProfileRecord>& profiles);

// --- reading ---

// The stored profiles in order, "url" as stored; empty when the key is absent. Throws
// ProfileListUnreadable.
[[nodiscard]] std::vector<core::ProfileRecord> readProfileList(
    platform::SettingsStore& store = platform::settings());

// The list the profile editor's save starts from: the stored profiles, or none when the stored
// text is unreadable but already kept aside byte for byte under "iptv_profiles_unreadable".
// Throws ProfileListUnreadable otherwise.
[[nodiscard]] std::vector<core::ProfileRecord> profileListToUpdate(
    platform::SettingsStore& store = platform::settings());

// Whether a save from the profile editor starts a new list: the stored text is unreadable and
// kept aside byte for byte, so the user must be told that the old list is set aside.
[[nodiscard]] bool profileListReplacedBySave(platform::SettingsStore& store = platform::settings());

// Whether "iptv_profiles" is stored at all, readable or not.
[[nodiscard]] bool profileListStored(platform::SettingsStore& store = platform::settings());

// The plain address of the active profile; none when "active_profile_url" is absent or empty.
[[nodiscard]] std::optional<std::string> storedActiveUrl(
    platform::SettingsStore& store = platform::settings());

// The plain address of the profile to open after a restore: the active one, else the first
// stored one; empty when there is none. Throws ProfileListUnreadable.
[[nodiscard]] std::string restoredProfileUrl(platform::SettingsStore& store = platform::settings());

// --- finding ---

// Which stored record a card of the profile manager stands for: its name, its plain address,
// and how many earlier cards carry the same two. Positions shown on a screen go stale; this
// names the record in the list as stored at any later moment.
struct ProfileRef {
    std::string name;
    std::string url;
    int occurrence = 0;
};
// The reference of the card at `index` of `plain` (plain addresses); occurrence -1 outside it.
[[nodiscard]] ProfileRef profileRefAt(const std::vector<core::ProfileRecord>& plain, int index);

// The position of `ref` in `stored` (scrambled records), or none.
[[nodiscard]] std::optional<std::size_t> findProfile(const std::vector<core::ProfileRecord>& stored,
                                                     const ProfileRef& ref);

// The position of the first record of `stored` whose "url" is `plainUrl` scrambled or
// unscrambles to it, or none.
[[nodiscard]] std::optional<std::size_t> findProfileByUrl(
    const std::vector<core::ProfileRecord>& stored, const std::string& plainUrl);

// Moves the profile at `index` by `delta`; false (and no change) when either end is outside.
bool moveProfile(std::vector<core::ProfileRecord>& profiles, int index, int delta);

// --- writing ---

// The list and the active profile as stored once a write is committed.
struct StoredProfiles {
    std::vector<core::ProfileRecord> profiles;  // plain addresses
    std::optional<std::string> activeUrl;       // plain; none when absent or empty
};

// Appends `added` after the stored profiles in one write. With `makeLastActive` the last added
// profile becomes the active one in the same transaction; otherwise "active_profile_url" is left
// alone. A list kept aside as unreadable still counts as unreadable here: the text the user sees
// as broken is not replaced by a list of only the new profiles. Returns the list as written
// (plain). Throws ProfileListUnreadable or ProfileListNotSaved.
std::vector<core::ProfileRecord> storeAddedProfiles(
    const std::vector<core::ProfileRecord>& added, bool makeLastActive,
    platform::SettingsStore& store = platform::settings());

// The profile editor's save: `record` takes the place of the profile stored under `editUrl`
// (plain), or is appended when there is no such profile or no `editUrl`; it becomes the active
// profile in the same transaction. Starts from profileListToUpdate. Returns the list as written
// (plain). Throws ProfileListUnreadable or ProfileListNotSaved.
std::vector<core::ProfileRecord> storeEditorProfile(
    const core::ProfileRecord& record, const std::optional<std::string>& editUrl,
    platform::SettingsStore& store = platform::settings());

// The profile manager's writes. Each returns the list and the active profile as now stored, or
// none when the referenced record is no longer stored (then nothing is written). Each throws
// ProfileListUnreadable (nothing written) or ProfileListNotSaved (nothing written).
std::optional<StoredProfiles> storeMove(const ProfileRef& ref, int delta,
                                        platform::SettingsStore& store = platform::settings());
// `record` is stored in the referenced record's place. When the replaced record's address is the
// active one, the active profile follows it to the new address in the same transaction.
std::optional<StoredProfiles> storeEdit(const ProfileRef& ref, const core::ProfileRecord& record,
                                        platform::SettingsStore& store = platform::settings());
// Deleting the profile that "active_profile_url" names, when no other stored profile has that
// address, removes the key in the same transaction: the start-up then opens the first profile,
// never a deleted one. Deleting the last profile removes it as well.
std::optional<StoredProfiles> storeDelete(const ProfileRef& ref,
                                          platform::SettingsStore& store = platform::settings());

// --- certificate rule ---

// Every write above rebuilds the hosts whose unverifiable certificates are accepted from the
// list it wrote. This rebuilds them from the list as stored, for a writer of more keys at once
// (a restore): none are allowed when the list is absent or unreadable. Main loop only.
void syncAllowedHostsWithStore(platform::SettingsStore& store = platform::settings());

// Replaces the allowed hosts with the URI hosts of the profiles' unscrambled "url" values; a
// "url" that does not parse or has no host adds nothing.
void _syncAllowedHosts(const std::vector<ProfileRecord>& profiles);

// The same for the profiles stored under "iptv_profiles"; an absent or unreadable list leaves
// no host allowed.
void _syncAllowedHosts();

// Makes `plainUrl` the active profile; false when the store did not commit it.
[[nodiscard]] bool storeActiveProfile(const std::string& plainUrl,
                                      platform::SettingsStore& store = platform::settings());

}  // namespace valdora::core
