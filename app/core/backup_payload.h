// Backups of the profiles and personal choices: the payload built from the settings store, and
// its restore into the store.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace valdora::core {

// A file or payload that is not a backup of this program ("unrecognized backup file",
// "invalid backup: missing data").
class BackupFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Larger files are refused before they are read.
inline constexpr std::size_t kMaxBackupFileBytes = 16 * 1024 * 1024;

// Whether a settings key travels in backups (an exact key or one of the per-profile prefixes).
[[nodiscard]] bool _isBackupKey(std::string_view key);

// {"app", "backupVersion", "appVersion", "exportedAt", "data"}: every backup key the store
// holds, in the store's order, with its stored value. Reads the store; writes nothing.
[[nodiscard]] nlohmann::ordered_json _buildBackupPayload();

// Writes the backup keys of "data" into the store, in file order, in one transaction. Every
// entry is checked first with the rules its readers use (its key's JSON type; a profile list
// must read as one, and is stored in the form this version writes). Throws BackupFormatError
// when "data" is not an object or an entry fails the check, and std::runtime_error when the
// store does not commit; nothing is written then.
void _applyBackupPayload(const nlohmann::ordered_json& payload);

// Reads a backup file and applies it. Throws BackupFormatError "unrecognized backup file" for a
// file over kMaxBackupFileBytes or JSON that is not this program's backup, std::runtime_error
// when the file cannot be read or is not UTF-8, nlohmann::json::parse_error for broken JSON, and
// whatever _applyBackupPayload throws.
void applyBackupFile(const std::string& path);

}  // namespace valdora::core
