/*
 * Builds per-user folder paths from GLib's lookups as plain strings; nothing here creates the
 * folders, so a returned path may not exist yet.
 */
#include "platform/folders.h"

#include <glib.h>

namespace valdora::platform::folders {

namespace {

constexpr const char* kAppFolder = "valdora_iptv_player";

std::string specialOr(GUserDirectory which, const char* fallbackName) {
    // GLib keeps ownership of this string and gives null when the folder is not configured;
    // returning it makes a copy.
    if (const char* dir = g_get_user_special_dir(which))
        return dir;
    return std::string(g_get_home_dir()) + "/" + fallbackName;
}

}  // namespace

std::string documentsDir() {
    return specialOr(G_USER_DIRECTORY_DOCUMENTS, "Documents");
}

std::string downloadsDir() {
    return specialOr(G_USER_DIRECTORY_DOWNLOAD, "Downloads");
}

std::string cacheDir() {
    return std::string(g_get_user_cache_dir()) + "/" + kAppFolder;
}

std::string dataDir() {
    return std::string(g_get_user_data_dir()) + "/" + kAppFolder;
}

}  // namespace valdora::platform::folders
