/*
 * Names, serialises and writes a settings backup as three separate steps, of which only the write
 * touches the disk.
 */
#include "app/profiles/backup_file.h"

#include <stdexcept>

#include "platform/files.h"
#include "platform/json_text.h"

namespace valdora::profiles {

std::string suggestedBackupFileName(std::int64_t epochMs) {
    return "valdora_iptv_yedek_" + std::to_string(epochMs) + ".json";
}

std::string backupFileText(const nlohmann::ordered_json& payload) {
    return platform::json::dumpSafe(payload, 2);
}

void writeBackupFile(const std::string& path, const std::string& text) {
    // The writer reports failure as false; an exception keeps a caller from overlooking it.
    if (!platform::files::writeFileAtomic(path, text, 0600)) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace valdora::profiles
