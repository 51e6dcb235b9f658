// Keeps the GL driver's on-disk shader cache away from a full disk. The software driver maps the
// cache's index file shared without reserving its blocks: on a file system with no room left the
// first draw that stores a shader touches a page that cannot be backed and the process dies of
// SIGBUS. Switching the cache off costs only compile time.
#pragma once

#include <cstdint>
#include <string>

namespace valdora::platform {

// Free space below which the cache is switched off: the driver's default cache size limit, so
// that the cache itself cannot fill the disk.
inline constexpr std::uint64_t kShaderCacheRoom = std::uint64_t{1} << 30;

// The folder the driver keeps its cache in: $MESA_SHADER_CACHE_DIR, else
// $XDG_CACHE_HOME/mesa_shader_cache, else <home folder>/.cache/mesa_shader_cache.
[[nodiscard]] std::string shaderCacheFolder();

// Sets MESA_SHADER_CACHE_DISABLE when the cache is not already switched off and the file system
// of its folder has less than kShaderCacheRoom free or cannot be looked at. Call before any GL
// context exists (the driver reads the setting then). Returns whether it switched the cache off.
bool keepShaderCacheOffAFullDisk();

}  // namespace valdora::platform
