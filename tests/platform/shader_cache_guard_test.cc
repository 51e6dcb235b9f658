// The GL driver's shader cache is switched off on a file system without room for it, before a
// draw could die of SIGBUS writing its index there.
#include "platform/shader_cache_guard.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/test_env.h"

namespace valdora::platform {
namespace {

class ShaderCacheGuard : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("MESA_SHADER_CACHE_DISABLE");
        ::unsetenv("MESA_SHADER_CACHE_DIR");
    }
    void TearDown() override {
        ::unsetenv("MESA_SHADER_CACHE_DISABLE");
        ::unsetenv("MESA_SHADER_CACHE_DIR");
        if (!m_mounted.empty()) {
            ::umount(m_mounted.c_str());
        }
    }

    // A 1 MiB file system filled to the last block, mounted on a fresh folder; empty when this
    // process may not mount one.
    std::string fullFileSystem() {
        const std::string dir = testing::makeTempDir("full");
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0) {
            return {};
        }
        m_mounted = dir;
        std::ofstream fill(dir + "/fill", std::ios::binary);
        const std::string block(4096, '\0');
        while (fill.write(block.data(), block.size())) {
        }
        return dir;
    }

    std::string m_mounted;
};

TEST_F(ShaderCacheGuard, FolderFollowsTheDriversOrder) {
    ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
    EXPECT_EQ(shaderCacheFolder(), "/x/cache/mesa_shader_cache");
    ::setenv("MESA_SHADER_CACHE_DIR", "/y/shaders", 1);
    EXPECT_EQ(shaderCacheFolder(), "/y/shaders");
}

TEST_F(ShaderCacheGuard, CacheStaysOnWithRoomAndGoesOffOnAFullDisk) {
    const std::string roomy = testing::makeTempDir("cache");
    struct statvfs info {};
    ASSERT_EQ(::statvfs(roomy.c_str(), &info), 0);
    if (std::uint64_t{info.f_bavail} * info.f_frsize >= kShaderCacheRoom) {
        ::setenv("XDG_CACHE_HOME", roomy.c_str(), 1);
        EXPECT_FALSE(keepShaderCacheOffAFullDisk());
        EXPECT_EQ(std::getenv("MESA_SHADER_CACHE_DISABLE"), nullptr);
    }

    const std::string full = fullFileSystem();
    if (full.empty()) {
        GTEST_SKIP() << "no permission to mount a small file system";
    }
    // The cache folder does not exist yet: its nearest parent tells the room.
    ::setenv("XDG_CACHE_HOME", (full + "/home/.cache").c_str(), 1);
    EXPECT_TRUE(keepShaderCacheOffAFullDisk());
    EXPECT_STREQ(std::getenv("MESA_SHADER_CACHE_DISABLE"), "true");

    // A setting of the user's own is left as it is.
    ::setenv("MESA_SHADER_CACHE_DISABLE", "false", 1);
    EXPECT_FALSE(keepShaderCacheOffAFullDisk());
    EXPECT_STREQ(std::getenv("MESA_SHADER_CACHE_DISABLE"), "false");
}

}  // namespace
}  // namespace valdora::platform
