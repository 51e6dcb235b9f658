// Fuzz target: restoring a backup file into a scratch settings store, which is emptied after
// each input so every run starts alike. Only the failures the restore reports may escape it: a
// file that is no backup, a failed read or write, and JSON the reader refuses (broken, or a
// number out of range).
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/core/backup_payload.h"
#include "platform/settings_store.h"

using namespace valdora;

namespace {

std::string scratchFolder;

void removeScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(scratchFolder, ec);
}

// The scratch folder lives in memory where it can, so the store's synced writes stay cheap.
const std::string& backupPath() {
    static const std::string path = [] {
        const char* base =
            g_file_test("/dev/shm", G_FILE_TEST_IS_DIR) ? "/dev/shm" : g_get_tmp_dir();
        std::string folder = std::string(base) + "/valdora-fuzz-XXXXXX";
        if (g_mkdtemp(folder.data()) == nullptr) {
            std::abort();
        }
        scratchFolder = folder;
        std::atexit(removeScratchFolder);
        platform::useSettingsStore(platform::SettingsStore::open(folder + "/settings.db"));
        return folder + "/backup.json";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = backupPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        core::applyBackupFile(path);
    } catch (const nlohmann::json::exception&) {
    } catch (const std::runtime_error&) {
    }
    platform::SettingsStore& store = platform::settings();
    for (const std::string& key : store.keys()) {
        store.remove(key);
    }
    return 0;
}
