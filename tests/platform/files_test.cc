// File helpers and per-user folders.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_env.h"

namespace valdora::platform {
namespace {

mode_t modeOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

std::vector<std::string> sortedListing(const std::string& dir) {
    auto names = files::listDir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

using testing::FileSizeLimit;

TEST(Files, AtomicWriteReplacesContentWithTheGivenMode) {
    std::string dir = testing::makeTempDir();
    std::string path = dir + "/data.json";
    mode_t old = ::umask(0);
    ASSERT_TRUE(files::writeFileAtomic(path, "first"));
    ::umask(old);
    EXPECT_EQ(modeOf(path), 0600u);
    ASSERT_TRUE(files::writeFileAtomic(path, std::string("second\0x", 8), 0644));
    EXPECT_EQ(files::readWholeFile(path), std::string("second\0x", 8));
    EXPECT_EQ(modeOf(path), 0644u);
    EXPECT_EQ(sortedListing(dir), std::vector<std::string>{"data.json"});
}

TEST(Files, FailedAtomicWriteKeepsTheOldContentAndLeavesNoTemporaryFile) {
    std::string dir = testing::makeTempDir();
    std::string path = dir + "/data.json";
    ASSERT_TRUE(files::writeFileAtomic(path, "old"));
    {
        FileSizeLimit limit(1024);
        EXPECT_FALSE(files::writeFileAtomic(path, std::string(64 * 1024, 'n')));
    }
    EXPECT_EQ(files::readWholeFile(path), "old");
    EXPECT_EQ(sortedListing(dir), std::vector<std::string>{"data.json"});

    // The target is a folder: the rename fails and the folder stays.
    ASSERT_TRUE(files::ensureDir(dir + "/taken"));
    EXPECT_FALSE(files::writeFileAtomic(dir + "/taken", "x"));
    EXPECT_FALSE(files::isRegularFile(dir + "/taken"));
    EXPECT_EQ(sortedListing(dir), (std::vector<std::string>{"data.json", "taken"}));

    EXPECT_FALSE(files::writeFileAtomic(dir + "/missing/data.json", "x"));
}

TEST(Files, AtomicStreamWriterCreatesOwnerOnlyBesideThePathAndRenamesOnCommit) {
    std::string dir = testing::makeTempDir();
    std::string path = dir + "/data.json";
    testing::writeAll(path, "old");
    mode_t old = ::umask(0);
    {
        files::AtomicStreamWriter writer(path);
        ::umask(old);
        ASSERT_TRUE(writer.isOpen());
        // Before the first byte: a temporary file of the owner alone; the old file untouched.
        auto names = sortedListing(dir);
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], "data.json");
        EXPECT_EQ(names[1].rfind("data.json.tmp-", 0), 0u) << names[1];
        EXPECT_EQ(modeOf(dir + "/" + names[1]), 0600u);
        EXPECT_TRUE(writer.write("ne"));
        EXPECT_TRUE(writer.write("w"));
        EXPECT_EQ(files::readWholeFile(path), "old");
        EXPECT_TRUE(writer.commit());
        EXPECT_FALSE(writer.write("late"));
    }
    EXPECT_EQ(files::readWholeFile(path), "new");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(sortedListing(dir), std::vector<std::string>{"data.json"});

    // Given up without a commit: the temporary file goes, the old content stays.
    {
        files::AtomicStreamWriter writer(path);
        EXPECT_TRUE(writer.write("abandoned"));
    }
    EXPECT_EQ(files::readWholeFile(path), "new");
    EXPECT_EQ(sortedListing(dir), std::vector<std::string>{"data.json"});
}

TEST(Files, AtomicStreamWriterReplacesAPlantedLinkInsteadOfWritingThroughIt) {
    std::string dir = testing::makeTempDir();
    std::string victim = testing::makeTempDir() + "/victim";
    testing::writeAll(victim, "precious");
    ASSERT_EQ(::chmod(victim.c_str(), 0644), 0);
    std::string path = dir + "/data.json";
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);

    files::AtomicStreamWriter writer(path);
    ASSERT_TRUE(writer.isOpen());
    EXPECT_TRUE(writer.write("mine"));
    EXPECT_TRUE(writer.commit());

    EXPECT_EQ(files::readWholeFile(victim), "precious");
    EXPECT_EQ(modeOf(victim), 0644u);
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(files::readWholeFile(path), "mine");
}

TEST(Files, StreamWriterEmptiesTheFileAndSetsItsMode) {
    std::string path = testing::makeTempDir() + "/out.bin";
    testing::writeAll(path, "previous content that is longer");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

    files::StreamWriter writer(path);
    ASSERT_TRUE(writer.isOpen());
    EXPECT_TRUE(writer.write("ab"));
    EXPECT_TRUE(writer.write(""));
    EXPECT_TRUE(writer.write(std::string("c\0d", 3)));
    EXPECT_TRUE(writer.finish());
    EXPECT_EQ(files::readWholeFile(path), std::string("abc\0d", 5));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_FALSE(writer.write("late"));
}

TEST(Files, StreamWriterReportsFailures) {
    files::StreamWriter nowhere(testing::makeTempDir() + "/missing/out.bin");
    EXPECT_FALSE(nowhere.isOpen());
    EXPECT_FALSE(nowhere.write("x"));
    EXPECT_FALSE(nowhere.finish());

    std::string path = testing::makeTempDir() + "/big.bin";
    FileSizeLimit limit(1024);
    files::StreamWriter writer(path, 0640);
    ASSERT_TRUE(writer.isOpen());
    EXPECT_TRUE(writer.write(std::string(512, 'a')));
    EXPECT_FALSE(writer.write(std::string(4096, 'b')));
    EXPECT_FALSE(writer.write("c"));
    EXPECT_FALSE(writer.finish());
    EXPECT_EQ(modeOf(path), 0640u);
}

// A whole-file read as its status and bytes.
struct WholeRead {
    files::RegularFileRead::Status status;
    std::string bytes;
};

constexpr std::size_t kPadding = 64;

// The whole-file read without and with padding; the padded one also checks that its padding
// reads as zero.
const struct {
    const char* name;
    std::size_t padding;
} kWholeReads[] = {{"readRegularFile", 0}, {"readRegularFile padded", kPadding}};

WholeRead readWhole(const std::string& path, std::size_t padding) {
    files::RegularFileRead read = files::readRegularFile(path, padding);
    std::string_view bytes = read.bytes();
    if (read.status() == files::RegularFileRead::Status::Read) {
        const std::string_view tail(bytes.data() + bytes.size(), padding);
        EXPECT_EQ(tail, std::string(padding, '\0')) << path;
    }
    return WholeRead{read.status(), std::string(bytes)};
}

TEST(Files, RegularFileReadHoldsTheBytesOfARegularFileOnly) {
    std::string dir = testing::makeTempDir();
    const std::string withNul("line\0two\n", 9);
    using Status = files::RegularFileRead::Status;
    struct Case {
        const char* label;
        std::string name;
        std::optional<std::string> content;   // written first when set
        std::optional<std::string> expected;  // null: unavailable
    } cases[] = {
        {"text", "text.m3u", std::string("#EXTM3U\n"), std::string("#EXTM3U\n")},
        {"binary", "binary.bin", withNul, withNul},
        {"empty", "empty.m3u", std::string(), std::string()},
        {"missing", "missing.m3u", std::nullopt, std::nullopt},
        {"folder", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        if (c.content) {
            ASSERT_TRUE(files::writeFileAtomic(path, *c.content)) << c.label;
        }
        for (const auto& reader : kWholeReads) {
            WholeRead read = readWhole(path, reader.padding);
            EXPECT_EQ(read.status, c.expected ? Status::Read : Status::Unavailable)
                << reader.name << ": " << c.label;
            EXPECT_EQ(read.bytes, c.expected.value_or("")) << reader.name << ": " << c.label;
        }
    }
}

// Another program rewrites the file in place while it is read, cutting it short and
// overwriting it: every read gives one version whole, or Changed, and never faults.
TEST(Files, RegularFileReadOfAFileRewrittenInPlaceNeverMixesVersions) {
    const std::string path = testing::makeTempDir() + "/list.m3u";
    const std::size_t size = std::size_t{16} << 20;
    const std::string versions[] = {std::string(size, 'a'), std::string(size, 'b')};
    ASSERT_TRUE(files::writeFileAtomic(path, versions[0]));
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        for (int round = 0; !stop; ++round) {
            // Even rounds cut the file to nothing first; odd ones overwrite it where it lies.
            const int flags = O_WRONLY | (round % 2 == 0 ? O_TRUNC : 0);
            const int fd = ::open(path.c_str(), flags);
            const std::string& text = versions[round % 2];
            for (std::size_t at = 0; fd >= 0 && at < size; at += 1 << 20) {
                if (::write(fd, text.data() + at, 1 << 20) < 0)
                    break;
            }
            ::close(fd);
        }
    });
    // Both reads share the check for a change; how often a read meets one is up to the timing,
    // so the count is asked of the plain read only.
    int changed = 0;
    for (const auto& reader : kWholeReads) {
        const bool plain = &reader == &kWholeReads[0];
        for (int i = 0; i < 40; ++i) {
            WholeRead read = readWhole(path, reader.padding);
            if (read.status == files::RegularFileRead::Status::Changed) {
                EXPECT_TRUE(read.bytes.empty()) << reader.name;
                changed += plain ? 1 : 0;
                continue;
            }
            ASSERT_EQ(read.status, files::RegularFileRead::Status::Read) << reader.name;
            const bool oneVersion =
                read.bytes.find_first_not_of(read.bytes.empty() ? 'a' : read.bytes[0]) ==
                std::string::npos;
            EXPECT_TRUE(oneVersion) << reader.name << ": read " << i << " mixes versions";
        }
    }
    EXPECT_GT(changed, 0);
    stop = true;
    writer.join();
}

// Only whole huge pages before the point are handed back; every byte from the page the point
// falls in onwards stays, and a point past the bytes hands back nothing.
TEST(Files, RegularFileReadHandsBackOnlyTheWholeHugePagesBeforeAPoint) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    std::string content(3 * kHuge + 100, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 26);
    const std::string path = testing::makeTempDir() + "/big.json";
    ASSERT_TRUE(files::writeFileAtomic(path, content));
    files::RegularFileRead read = files::readRegularFile(path, kPadding);
    ASSERT_EQ(read.status(), files::RegularFileRead::Status::Read);
    const char* data = read.bytes().data();
    read.releaseBefore(data + content.size() + 1);
    EXPECT_EQ(read.bytes(), content);
    read.releaseBefore(data + kHuge + 5);
    EXPECT_EQ(read.bytes().substr(kHuge), std::string_view(content).substr(kHuge));
    EXPECT_EQ(read.bytes().substr(0, kHuge), std::string(kHuge, '\0'));
    files::RegularFileRead moved = std::move(read);
    EXPECT_TRUE(read.bytes().empty());
    EXPECT_EQ(moved.bytes().substr(kHuge), std::string_view(content).substr(kHuge));
}

TEST(Files, ListingTimesAndRemoval) {
    std::string dir = testing::makeTempDir();
    EXPECT_TRUE(files::listDir(dir).empty());
    EXPECT_TRUE(files::listDir(dir + "/missing").empty());
    testing::writeAll(dir + "/b.txt", "b");
    testing::writeAll(dir + "/.hidden", "h");
    ASSERT_TRUE(files::ensureDir(dir + "/sub/deeper", 0700));
    EXPECT_EQ(sortedListing(dir), (std::vector<std::string>{".hidden", "b.txt", "sub"}));
    EXPECT_EQ(modeOf(dir + "/sub"), 0700u);
    EXPECT_EQ(modeOf(dir + "/sub/deeper"), 0700u);
    EXPECT_TRUE(files::ensureDir(dir + "/sub"));

    EXPECT_TRUE(files::isRegularFile(dir + "/b.txt"));
    EXPECT_FALSE(files::isRegularFile(dir + "/sub"));
    EXPECT_TRUE(files::exists(dir + "/sub"));
    EXPECT_FALSE(files::exists(dir + "/none"));
    EXPECT_FALSE(files::readWholeFile(dir + "/none"));
    EXPECT_FALSE(files::readWholeFile(dir + "/sub"));
    EXPECT_EQ(files::readWholeFile(dir + "/b.txt"), "b");

    timespec times[2] = {{1700000000, 250000000}, {1700000000, 250000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir + "/b.txt").c_str(), times, 0), 0);
    EXPECT_EQ(files::modifiedTimeMs(dir + "/b.txt"), 1700000000250);
    EXPECT_FALSE(files::modifiedTimeMs(dir + "/none"));

    ASSERT_EQ(::chmod((dir + "/b.txt").c_str(), 0666), 0);
    EXPECT_TRUE(files::setOwnerOnly(dir + "/b.txt"));
    EXPECT_EQ(modeOf(dir + "/b.txt"), 0600u);

    EXPECT_TRUE(files::removeFile(dir + "/b.txt"));
    EXPECT_FALSE(files::removeFile(dir + "/b.txt"));
    EXPECT_EQ(sortedListing(dir), (std::vector<std::string>{".hidden", "sub"}));
}

TEST(Folders, UserFoldersFollowTheSandbox) {
    const std::string home = testing::sandboxRoot() + "/home";
    EXPECT_EQ(folders::cacheDir(), home + "/.cache/valdora_iptv_player");
    EXPECT_EQ(folders::dataDir(), home + "/.local/share/valdora_iptv_player");

    // No user-dirs file: the usual names under HOME.
    g_reload_user_special_dirs_cache();
    EXPECT_EQ(folders::documentsDir(), home + "/Documents");
    EXPECT_EQ(folders::downloadsDir(), home + "/Downloads");

    std::string userDirs = std::string(g_get_user_config_dir()) + "/user-dirs.dirs";
    testing::writeAll(userDirs,
                      "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n"
                      "XDG_DOWNLOAD_DIR=\"$HOME/\xC4\xB0ndirilenler\"\n");
    g_reload_user_special_dirs_cache();
    EXPECT_EQ(folders::documentsDir(), home + "/Belgeler");
    EXPECT_EQ(folders::downloadsDir(), home + "/\xC4\xB0ndirilenler");

    EXPECT_TRUE(files::removeFile(userDirs));
}

}  // namespace
}  // namespace valdora::platform
