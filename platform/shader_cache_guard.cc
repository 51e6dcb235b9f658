#include "platform/shader_cache_guard.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace valdora::platform {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The home folder from the user database, as the driver reads it (not $HOME).
std::string homeFolder() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// Free bytes on the file system that holds `folder`, or its nearest existing parent folder.
std::optional<std::uint64_t> freeBytesAt(const std::string& folder) {
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        struct statvfs info {};
        if (::statvfs(at.c_str(), &info) == 0) {
            return std::uint64_t{info.f_bavail} * info.f_frsize;
        }
        if (at == at.parent_path()) {
            break;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string shaderCacheFolder() {
    if (std::string dir = environment("MESA_SHADER_CACHE_DIR"); !dir.empty()) {
        return dir;
    }
    if (std::string cache = environment("XDG_CACHE_HOME"); !cache.empty()) {
        return cache + "/mesa_shader_cache";
    }
    return homeFolder() + "/.cache/mesa_shader_cache";
}

bool keepShaderCacheOffAFullDisk() {
    if (!environment("MESA_SHADER_CACHE_DISABLE").empty()) {
        return false;
    }
    const std::optional<std::uint64_t> room = freeBytesAt(shaderCacheFolder());
    if (room && *room >= kShaderCacheRoom) {
        return false;
    }
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    return true;
}

}  // namespace valdora::platform
