// The settings store: typed values, type mismatch, key order, reopening, modes, damaged files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/settings_store.h"
#include "tests/support/test_env.h"

namespace valdora::platform {
namespace {

using Type = SettingsStore::Type;
using Strings = std::vector<std::string>;

mode_t modeOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

std::string storePath() {
    return testing::makeTempDir("store") + "/sub/settings.db";
}

void writeOneOfEach(SettingsStore& store) {
    ASSERT_TRUE(store.setString("s", "text"));
    ASSERT_TRUE(store.setInt("i", 42));
    ASSERT_TRUE(store.setDouble("d", 1.5));
    ASSERT_TRUE(store.setBool("b", false));
    ASSERT_TRUE(store.setStringList("l", {"x"}));
}

TEST(SettingsStore, ValuesReadBackUnderTheirOwnTypeOnly) {
    auto store = SettingsStore::open(storePath());
    writeOneOfEach(*store);
    struct Row {
        const char* key;
        Type type;
    };
    const Row rows[] = {{"s", Type::String},
                        {"i", Type::Integer},
                        {"d", Type::Double},
                        {"b", Type::Bool},
                        {"l", Type::StringList}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(store->typeOf(row.key), row.type);
        EXPECT_TRUE(store->contains(row.key));
        EXPECT_EQ(store->getString(row.key).has_value(), row.type == Type::String);
        EXPECT_EQ(store->getInt(row.key).has_value(), row.type == Type::Integer);
        EXPECT_EQ(store->getDouble(row.key).has_value(), row.type == Type::Double);
        EXPECT_EQ(store->getBool(row.key).has_value(), row.type == Type::Bool);
        EXPECT_EQ(store->getStringList(row.key).has_value(), row.type == Type::StringList);
    }
    EXPECT_EQ(store->getString("s"), "text");
    EXPECT_EQ(store->getInt("i"), 42);
    EXPECT_EQ(store->getDouble("d"), 1.5);
    EXPECT_EQ(store->getBool("b"), false);
    EXPECT_EQ(store->getStringList("l"), Strings{"x"});
    EXPECT_FALSE(store->contains("missing"));
    EXPECT_FALSE(store->typeOf("missing"));
    EXPECT_FALSE(store->getString("missing"));
}

TEST(SettingsStore, OverwriteWithAnotherTypeReplacesTheType) {
    auto store = SettingsStore::open(storePath());
    ASSERT_TRUE(store->setInt("k", 7));
    ASSERT_TRUE(store->setString("k", "7"));
    EXPECT_EQ(store->typeOf("k"), Type::String);
    EXPECT_FALSE(store->getInt("k"));
    EXPECT_EQ(store->getString("k"), "7");
}

TEST(SettingsStore, ValuesKeepEveryByteAndExtremeNumbers) {
    auto store = SettingsStore::open(storePath());
    const std::string awkward = std::string("a\0b'\"; DROP TABLE settings; --", 31) + "\xC4\xB0";
    ASSERT_TRUE(store->setString(awkward, awkward));
    EXPECT_EQ(store->getString(awkward), awkward);
    ASSERT_TRUE(store->setString("empty", ""));
    EXPECT_EQ(store->getString("empty"), "");

    for (std::int64_t v : {std::numeric_limits<std::int64_t>::min(), std::int64_t{0},
                           std::numeric_limits<std::int64_t>::max()}) {
        ASSERT_TRUE(store->setInt("int", v));
        EXPECT_EQ(store->getInt("int"), v);
    }
    for (double v : {0.1, -0.0, 1e300, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::denorm_min()}) {
        ASSERT_TRUE(store->setDouble("double", v));
        EXPECT_EQ(store->getDouble("double"), v);
    }
    ASSERT_TRUE(store->setDouble("nan", std::nan("")));
    auto nan = store->getDouble("nan");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_EQ(store->keys().size(), 5u);  // the odd key did not change the table
}

TEST(SettingsStore, StringListsKeepTheirItemsApart) {
    auto store = SettingsStore::open(storePath());
    const Strings cases[] = {
        {},
        {""},
        {"", "", ""},
        {"a,b", "c", ",", ""},
        {"[\"x\"]", "\\", "\"", "line\nbreak"},
        {"İstanbul", "Ünye", "日本", "\xF0\x9F\x8E\xAC"},
    };
    for (const Strings& list : cases) {
        ASSERT_TRUE(store->setStringList("list", list));
        EXPECT_EQ(store->getStringList("list"), list);
    }
}

TEST(SettingsStore, KeysKeepTheOrderOfFirstWrite) {
    auto store = SettingsStore::open(storePath());
    ASSERT_TRUE(store->setString("c", "1"));
    ASSERT_TRUE(store->setInt("a", 1));
    ASSERT_TRUE(store->setBool("b", true));
    EXPECT_EQ(store->keys(), (Strings{"c", "a", "b"}));

    ASSERT_TRUE(store->setString("c", "overwritten"));
    ASSERT_TRUE(store->setDouble("a", 2.0));
    EXPECT_EQ(store->keys(), (Strings{"c", "a", "b"}));

    ASSERT_TRUE(store->remove("c"));
    EXPECT_FALSE(store->contains("c"));
    EXPECT_EQ(store->keys(), (Strings{"a", "b"}));
    ASSERT_TRUE(store->setString("c", "again"));
    EXPECT_EQ(store->keys(), (Strings{"a", "b", "c"}));

    ASSERT_TRUE(store->remove("b"));
    ASSERT_TRUE(store->setBool("b", false));
    EXPECT_EQ(store->keys(), (Strings{"a", "c", "b"}));
    EXPECT_TRUE(store->remove("never-set"));
}

TEST(SettingsStore, ReopenKeepsValuesAndOrder) {
    std::string path = storePath();
    {
        auto store = SettingsStore::open(path);
        writeOneOfEach(*store);
        ASSERT_TRUE(store->remove("i"));
        ASSERT_TRUE(store->setInt("i", 9));
    }
    auto store = SettingsStore::open(path);
    EXPECT_EQ(store->keys(), (Strings{"s", "d", "b", "l", "i"}));
    EXPECT_EQ(store->getString("s"), "text");
    EXPECT_EQ(store->getInt("i"), 9);
    EXPECT_EQ(store->getStringList("l"), Strings{"x"});
}

TEST(SettingsStore, WritesAreVisibleToAnotherConnectionAtOnce) {
    std::string path = storePath();
    auto store = SettingsStore::open(path);
    ASSERT_TRUE(store->setString("k", "v"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(other, "SELECT value FROM settings WHERE key = 'k'", -1, &stmt, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "v");
    sqlite3_finalize(stmt);
    sqlite3_close(other);
}

// A write that fails half way (here a trigger refuses the second key, as a kill or a full disk
// would stop it) leaves neither value: the first one is rolled back.
TEST(SettingsStore, StringsWrittenTogetherAreAllOrNothing) {
    std::string path = storePath();
    auto store = SettingsStore::open(path);
    ASSERT_TRUE(store->setStrings({{"first", "1"}, {"second", "2"}}));
    EXPECT_EQ(store->getString("first"), "1");
    EXPECT_EQ(store->getString("second"), "2");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TRIGGER refuse_second BEFORE UPDATE ON settings"
                           " WHEN NEW.key = 'second' BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_FALSE(store->setStrings({{"first", "one"}, {"second", "two"}}));
    EXPECT_EQ(store->getString("first"), "1") << "the first write was rolled back";
    EXPECT_EQ(store->getString("second"), "2");
    EXPECT_TRUE(store->setString("first", "after")) << "no transaction was left open";
    EXPECT_EQ(SettingsStore::open(path)->getString("first"), "after");
}

// A removal written with other values is part of the same transaction: refused, it keeps them
// from being written too.
TEST(SettingsStore, RemovalsWrittenWithStringsAreAllOrNothing) {
    std::string path = storePath();
    auto store = SettingsStore::open(path);
    ASSERT_TRUE(store->setStrings({{"list", "1"}, {"gone", "x"}, {"kept", "y"}}));
    ASSERT_TRUE(store->setStrings({{"list", "2"}}, {"gone", "never-stored"}));
    EXPECT_EQ(store->getString("list"), "2");
    EXPECT_FALSE(store->contains("gone"));
    EXPECT_EQ(store->getString("kept"), "y");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TRIGGER refuse_removal BEFORE DELETE ON settings"
                           " WHEN OLD.key = 'kept' BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_FALSE(store->setStrings({{"list", "3"}}, {"kept"}));
    EXPECT_EQ(store->getString("list"), "2") << "the value written first was rolled back";
    EXPECT_EQ(store->getString("kept"), "y");
    EXPECT_TRUE(store->setString("list", "after")) << "no transaction was left open";
}

TEST(SettingsStore, FilesAreOwnerOnlyWhateverTheUmask) {
    std::string path = storePath();
    mode_t old = ::umask(0);
    auto store = SettingsStore::open(path);
    ASSERT_TRUE(store->setString("k", "v"));
    ::umask(old);
    EXPECT_EQ(modeOf(path.substr(0, path.rfind('/'))), 0700u);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        ASSERT_TRUE(files::exists(path + suffix));
        EXPECT_EQ(modeOf(path + suffix), 0600u);
    }
}

std::string databaseWithWrongSchema(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE settings (name TEXT, data BLOB); INSERT INTO settings "
                 "VALUES ('a', 'b')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return testing::readAll(path);
}

TEST(SettingsStore, DamagedFileIsMovedAsideAndAFreshStoreIsUsed) {
    struct Case {
        const char* name;
        std::string content;
        bool wrongSchema;
    };
    std::string header = "SQLite format 3";
    header.push_back('\0');
    const Case cases[] = {
        {"garbage", std::string(4096, '\x5a'), false},
        {"text", "not a database at all\n", false},
        {"header then garbage", header + std::string(8000, '\x01'), false},
        {"wrong schema", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = testing::makeTempDir("damaged");
        std::string path = dir + "/settings.db";
        std::string original = c.content;
        if (c.wrongSchema) {
            original = databaseWithWrongSchema(path);
        } else {
            testing::writeAll(path, original);
        }
        auto store = SettingsStore::open(path);
        ASSERT_TRUE(store->setString("k", "v"));
        EXPECT_EQ(store->getString("k"), "v");
        EXPECT_EQ(store->keys(), Strings{"k"});

        std::vector<std::string> aside;
        for (const std::string& name : files::listDir(dir)) {
            if (name.starts_with("settings.db.damaged-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm")) {
                aside.push_back(name);
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(testing::readAll(dir + "/" + aside[0]) == original) << "content changed";

        store.reset();
        auto reopened = SettingsStore::open(path);
        EXPECT_EQ(reopened->getString("k"), "v");
    }
}

TEST(SettingsStore, StoreLockedByAnotherProcessIsNotMovedAside) {
    std::string dir = testing::makeTempDir("locked");
    std::string path = dir + "/settings.db";
    {
        auto store = SettingsStore::open(path);
        ASSERT_TRUE(store->setString("kept", "yes"));
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE;"
                           "BEGIN EXCLUSIVE",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        auto store = SettingsStore::open(path);
        EXPECT_TRUE(store->setString("k", "v"));
        EXPECT_EQ(files::listDir(dir).size(), 1u);
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    auto store = SettingsStore::open(path);
    EXPECT_EQ(store->getString("kept"), "yes");
}

// A small file system of its own, filled to the last byte; unmounted on scope exit.
class FullDisk {
public:
    FullDisk() : m_dir(testing::makeTempDir("full")) {
        m_mounted = ::mount("tmpfs", m_dir.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~FullDisk() {
        if (m_mounted)
            ::umount2(m_dir.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& dir() const { return m_dir; }

    void fill() {
        int fd = ::open((m_dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        const char byte = 'x';
        while (::write(fd, &byte, 1) > 0) {
        }
        ::close(fd);
    }
    void freeSpace() { ::unlink((m_dir + "/filler").c_str()); }

private:
    std::string m_dir;
    bool m_mounted = false;
};

// An intact store on a full disk is read where it lies, reported as not saving, and is the same
// store once space is freed: never moved aside, never a first run.
TEST(SettingsStore, AFullDiskAtStartKeepsTheStoreInPlace) {
    FullDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    const std::string path = disk.dir() + "/settings.db";
    {
        auto store = SettingsStore::open(path);
        ASSERT_TRUE(store->setString("iptv_profiles", R"([{"name":"Ev","url":"enc://AAEC"}])"));
        ASSERT_TRUE(store->setString("iptv_favorites", R"([{"name":"A","url":"http://h/1"}])"));
        EXPECT_TRUE(store->savesKept());
    }
    disk.fill();
    for (int start = 0; start < 4; ++start) {
        SCOPED_TRACE(start);
        auto store = SettingsStore::open(path);
        EXPECT_FALSE(store->savesKept());
        EXPECT_EQ(store->getString("iptv_profiles"), R"([{"name":"Ev","url":"enc://AAEC"}])");
        EXPECT_FALSE(store->setString("iptv_profiles", "[]")) << "a write is not reported as kept";
        for (const std::string& name : files::listDir(disk.dir())) {
            EXPECT_EQ(name.find("damaged"), std::string::npos) << name;
        }
    }
    disk.freeSpace();
    auto store = SettingsStore::open(path);
    EXPECT_TRUE(store->savesKept());
    EXPECT_EQ(store->getString("iptv_profiles"), R"([{"name":"Ev","url":"enc://AAEC"}])");
    EXPECT_EQ(store->getString("iptv_favorites"), R"([{"name":"A","url":"http://h/1"}])");
}

TEST(SettingsStore, UnwritableLocationStillGivesAWorkingStore) {
    std::string dir = testing::makeTempDir("blocked");
    testing::writeAll(dir + "/file", "x");
    auto store = SettingsStore::open(dir + "/file/settings.db");
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->savesKept());
    ASSERT_TRUE(store->setInt("k", 1));
    EXPECT_EQ(store->getInt("k"), 1);
}

TEST(SettingsStore, ProcessStoreLivesInTheDataFolder) {
    useSettingsStore(nullptr);
    ASSERT_TRUE(settings().setString("where", "here"));
    std::string path = folders::dataDir() + "/settings.db";
    EXPECT_TRUE(files::isRegularFile(path));
    EXPECT_EQ(path, testing::sandboxRoot() + "/home/.local/share/valdora_iptv_player/settings.db");

    useSettingsStore(SettingsStore::open(storePath()));
    EXPECT_FALSE(settings().contains("where"));
    useSettingsStore(nullptr);
    EXPECT_EQ(settings().getString("where"), "here");
}

}  // namespace
}  // namespace valdora::platform
