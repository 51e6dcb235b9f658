// Backup files of the settings: their suggested name, their text and their atomic write.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace valdora::profiles {

// "valdora_iptv_yedek_" + milliseconds since the epoch + ".json".
[[nodiscard]] std::string suggestedBackupFileName(std::int64_t epochMs);

// The payload as JSON text, indented by two spaces a level.
[[nodiscard]] std::string backupFileText(const nlohmann::ordered_json& payload);

// Writes `text` to `path` through a temporary file and a rename, mode 0600: the file holds
// scrambled credentials and PIN hashes, and a failed write leaves an existing file as it was.
// Throws std::runtime_error when the write fails.
void writeBackupFile(const std::string& path, const std::string& text);

}  // namespace valdora::profiles
