/*
 * Turns the stored profiles and personal choices into one JSON object, and puts such an object
 * back. The key table steers both directions: building copies the stored entries it lists, and
 * restoring skips keys it does not list and checks the rest against its types. A restore narrows
 * down in stages, from file size and encoding through JSON and program name to the single entries,
 * and only then writes, in one transaction on the shared settings store. The allowed hosts are
 * synchronised last, once the restored profiles are in place.
 */
#include "app/core/backup_payload.h"

#include <glib.h>

#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/base/app_info.h"
#include "app/core/active_profile.h"
#include "app/core/profile_list.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/json_text.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace valdora::core {

namespace {

using Json = nlohmann::ordered_json;
using StoreType = platform::SettingsStore::Type;

constexpr std::string_view kAppVersion = "1.0.71";
// Written for information: restoring reads neither this nor the app version, and goes by the
// program name and the entries' types.
constexpr int kBackupVersion = 1;

// One row of the table: a whole settings key, or the beginning of a family of keys when `prefix`
// is set.
struct BackupKey {
    std::string_view name;
    bool prefix;
    StoreType type;  // what the key's readers expect
};

// The types here matter for restoring; building follows the type found in the store. The first
// matching row wins, so names should not overlap. A further row needs a larger array size, or the
// build fails.
constexpr std::array<BackupKey, 14> kBackupKeys = {{
    {"iptv_profiles", false, StoreType::String},
    {"active_profile_url", false, StoreType::String},
    {"app_lang", false, StoreType::String},
    {"hardware_accel", false, StoreType::Bool},
    {"auto_play", false, StoreType::Bool},
    {"iptv_favorites", false, StoreType::String},
    {"epg_url_override", false, StoreType::String},
    {"vod_ratings", false, StoreType::String},
    {"search_history", false, StoreType::StringList},
    {"mv_layout_count", false, StoreType::Integer},
    {"hidden_categories_", true, StoreType::StringList},
    {"category_order_", true, StoreType::StringList},
    {"mv_slot_url_", true, StoreType::String},
    {"category_type_override_", true, StoreType::String},
}};

// The result points into the constant table and stays valid for the whole run; null means the key
// stays out of backups.
const BackupKey* findBackupKey(std::string_view key) {
    for (const BackupKey& k : kBackupKeys) {
        // "category_order_x" matches its prefix row, while "app_lang_2" matches none, because an
        // exact row needs the whole key. A key shorter than the prefix is compared as it is and
        // fails.
        if (k.prefix ? key.substr(0, k.name.size()) == k.name : key == k.name) {
            return &k;
        }
    }
    return nullptr;
}

bool jsonFits(const Json& value, StoreType type) {
    switch (type) {
        case StoreType::String:
            return value.is_string();
        case StoreType::Integer:
            // A number written as 4.0 is parsed as floating point and refused here.
            return value.is_number_integer();
        case StoreType::Double:
            return value.is_number();
        case StoreType::Bool:
            return value.is_boolean();
        case StoreType::StringList:
            // The elements are not looked at; writeValue later turns each of them into a text.
            return value.is_array();
    }
    return false;
}

// The value to store for a backed-up entry, or none when the key's readers could not use it. A
// profile list is stored in the form this version reads and writes.
std::optional<Json> storableValue(const BackupKey& key, const Json& value) {
    if (!jsonFits(value, key.type)) {
        return std::nullopt;
    }
    if (key.name != kProfilesKey) {
        return value;
    }
    try {
        // The list is a JSON text inside the JSON file, so it is parsed once more here. A list
        // that cannot be read throws, and the catch turns that into "none", which makes the caller
        // refuse the whole backup.
        return Json(core::profileListText(parseStoredProfiles(value.get<std::string>())));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Json> storedValue(const platform::SettingsStore& store, const std::string& key) {
    // The stored type picks the getter. A key without a type, or whose getter yields nothing,
    // gives no value and is left out of the backup.
    std::optional<StoreType> type = store.typeOf(key);
    if (!type) {
        return std::nullopt;
    }
    switch (*type) {
        case StoreType::String:
            if (auto v = store.getString(key))
                return Json(*v);
            break;
        case StoreType::Integer:
            if (auto v = store.getInt(key))
                return Json(*v);
            break;
        case StoreType::Double:
            if (auto v = store.getDouble(key))
                return Json(*v);
            break;
        case StoreType::Bool:
            if (auto v = store.getBool(key))
                return Json(*v);
            break;
        case StoreType::StringList:
            if (auto v = store.getStringList(key))
                return Json(*v);
            break;
    }
    return std::nullopt;
}

// Local time as 2024-05-01T13:45:10.123, with three more digits when the microseconds need them.
std::string exportTimestamp() {
    const std::int64_t nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                   platform::wallNow().time_since_epoch())
                                   .count();
    // This constructor takes whole seconds, so the microseconds are added in a second step. That
    // makes a second date object, and both have to be released.
    GDateTime* second = g_date_time_new_from_unix_local(nowUs / 1000000);
    GDateTime* now = g_date_time_add(second, nowUs % 1000000);
    g_date_time_unref(second);
    gchar* seconds = g_date_time_format(now, "%Y-%m-%dT%H:%M:%S");
    int micros = g_date_time_get_microsecond(now);
    char fraction[16];
    // 123000 microseconds give .123 and 123456 give .123456; the zero padding keeps 5000 as .005.
    if (micros % 1000 == 0) {
        std::snprintf(fraction, sizeof fraction, ".%03d", micros / 1000);
    } else {
        std::snprintf(fraction, sizeof fraction, ".%06d", micros);
    }
    std::string out = std::string(seconds) + fraction;
    g_free(seconds);
    g_date_time_unref(now);
    return out;
}

bool writeValue(platform::SettingsStore& store, const std::string& key, const Json& value) {
    if (value.is_boolean())
        return store.setBool(key, value.get<bool>());
    if (value.is_number_integer())
        return store.setInt(key, value.get<std::int64_t>());
    if (value.is_number_float())
        return store.setDouble(key, value.get<double>());
    if (value.is_string())
        return store.setString(key, value.get<std::string>());
    // Values come here after storableValue has checked them, so one that is neither truth value,
    // number nor text is a list.
    std::vector<std::string> list;
    for (const Json& element : value) {
        list.push_back(platform::json::textForm(element));
    }
    return store.setStringList(key, list);
}

}  // namespace

bool _isBackupKey(std::string_view key) {
    return findBackupKey(key) != nullptr;
}

nlohmann::ordered_json _buildBackupPayload() {
    platform::SettingsStore& store = platform::settings();
    Json data = Json::object();
    for (const std::string& key : store.keys()) {
        if (!_isBackupKey(key)) {
            continue;
        }
        // Leaving the entry out matters: a null in its place would fit no type in jsonFits and
        // block the later restore.
        if (std::optional<Json> value = storedValue(store, key)) {
            data[key] = std::move(*value);
        }
    }
    Json payload = Json::object();
    // applyBackupFile compares this text with the same constant, so changing the constant makes
    // existing backup files unrecognized.
    payload["app"] = std::string(base::kProgramName);
    payload["backupVersion"] = kBackupVersion;
    payload["appVersion"] = std::string(kAppVersion);
    payload["exportedAt"] = exportTimestamp();
    payload["data"] = std::move(data);
    return payload;
}

void _applyBackupPayload(const nlohmann::ordered_json& payload) {
    // Stays null when the payload is no object, has no "data", or has a "data" that is no object;
    // all three end in the same error.
    const Json* data = nullptr;
    if (payload.is_object()) {
        auto it = payload.find("data");
        if (it != payload.end() && it->is_object()) {
            data = &*it;
        }
    }
    if (!data) {
        throw BackupFormatError("invalid backup: missing data");
    }
    // Every entry is checked before anything is written: one that its readers could not use
    // refuses the whole backup, so a damaged file never replaces what is stored.
    std::vector<std::pair<std::string, Json>> writes;
    for (auto it = data->begin(); it != data->end(); ++it) {
        const BackupKey* key = findBackupKey(it.key());
        // Unlisted keys are passed over without an error, so extra entries neither block a restore
        // nor reach the store.
        if (!key) {
            continue;
        }
        std::optional<Json> value = storableValue(*key, it.value());
        if (!value) {
            platform::log("[Backup] Yedekteki değer okunamıyor: " + it.key());
            throw BackupFormatError("invalid backup: unreadable value of " + it.key());
        }
        writes.emplace_back(it.key(), std::move(*value));
    }
    platform::SettingsStore& store = platform::settings();
    // The first failed write ends the loop and hands false to the transaction. Stored keys that
    // the backup lacks are not touched: a restore writes over settings but does not clear them.
    const bool committed = store.inTransaction([&] {
        for (const auto& [key, value] : writes) {
            if (!writeValue(store, key, value)) {
                return false;
            }
        }
        return true;
    });
    if (!committed) {
        throw std::runtime_error("settings write failed");
    }
    core::syncAllowedHostsWithStore(store);
}

void applyBackupFile(const std::string& path) {
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    // On failure file_size returns the largest possible value, so `ec` is tested first; otherwise
    // a missing file would be reported as unrecognized instead of unreadable.
    if (!ec && size > kMaxBackupFileBytes) {
        throw BackupFormatError("unrecognized backup file");
    }
    std::optional<std::string> bytes = platform::files::readWholeFile(path);
    if (!bytes) {
        throw std::runtime_error("cannot read backup file");
    }
    // Measured again on the bytes read, which covers a failed size query and a file that grew in
    // between.
    if (bytes->size() > kMaxBackupFileBytes) {
        throw BackupFormatError("unrecognized backup file");
    }
    if (!platform::text::isValidUtf8(*bytes)) {
        throw std::runtime_error("backup file is not valid UTF-8 text");
    }
    Json payload = platform::json::parseOrThrow<Json>(*bytes);
    // For a payload that is no object, `app` is only a placeholder; the condition below tests
    // is_object first and so never looks into it.
    auto app = payload.is_object() ? payload.find("app") : payload.end();
    if (!payload.is_object() || app == payload.end() || !app->is_string() ||
        app->get<std::string>() != base::kProgramName) {
        throw BackupFormatError("unrecognized backup file");
    }
    _applyBackupPayload(payload);
}

}  // namespace valdora::core
