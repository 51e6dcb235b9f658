/*
 * Sends settings through a backup file and back, and checks what the file and the store hold
 * afterwards. The store is process-wide and reached through settings(); the fixture replaces it
 * before every test, and a test may replace it again so that an import starts from nothing. An
 * export goes from the store to a payload, then to text, then to disk, and applyBackupFile()
 * brings it back. The later tests cover what must survive: the file mode, whatever stood at the
 * target path when a write fails, and the stored settings when a file is refused.
 */
#include "app/profiles/backup_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/backup_payload.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "tests/support/test_env.h"

namespace valdora::profiles {
namespace {

using Json = nlohmann::ordered_json;
using platform::settings;

class BackupFileTest : public ::testing::Test {
protected:
    void SetUp() override { useFreshStore(); }
    // Static and callable in the middle of a test, to play the part of a new installation. A
    // reference taken from settings() earlier belongs to the replaced store, so fetch it again
    // after this call.
    static void useFreshStore() {
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
    }
    // The mask removes the file type bits, leaving permissions that compare directly with 0600. If
    // stat fails, the expectation reports the path and the zeroed struct gives mode 0.
    static mode_t modeOf(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    }
    // Exports the current store to `path` as the backup screen does.
    static void exportTo(const std::string& path) {
        writeBackupFile(path, backupFileText(core::_buildBackupPayload()));
    }
};

TEST_F(BackupFileTest, ExportThenImportOnAFreshStoreRestoresTypesAndOrder) {
    // One value of each type follows: string, bool, int and string list. The lists are not in
    // sorted order, so an export or import that sorted them would be caught.
    settings().setString("iptv_profiles", R"([{"name":"Ev","url":"enc://AAEC"}])");
    settings().setBool("auto_play", false);
    settings().setInt("mv_layout_count", 2);
    settings().setStringList("search_history", {"b", "a"});
    settings().setStringList("category_order_Movie_756227931", {"Z", "A"});
    settings().setString("watch_history", "[]");  // not part of a backup

    const std::string dir = testing::makeTempDir("export");
    const std::string path = dir + "/" + suggestedBackupFileName(1700000000123);
    // The number passed in goes into the file name unchanged.
    EXPECT_EQ(path, dir + "/valdora_iptv_yedek_1700000000123.json");
    exportTo(path);
    EXPECT_EQ(modeOf(path), 0600u);
    Json written = Json::parse(testing::readAll(path));
    EXPECT_EQ(written["app"], "valdora_iptv_player");
    // Two spaces a level.
    EXPECT_NE(testing::readAll(path).find("\n  \"app\": "), std::string::npos);

    // With an empty store, whatever is found after the import must have come from the file.
    useFreshStore();
    core::applyBackupFile(path);
    platform::SettingsStore& s = settings();
    // The comparison is by position, so it checks the order in which the keys were first set as
    // well as their presence.
    EXPECT_EQ(s.keys(),
              (std::vector<std::string>{"iptv_profiles", "auto_play", "mv_layout_count",
                                        "search_history", "category_order_Movie_756227931"}));
    // The type needs its own check: a bool must come back as a bool, not as a text or number that
    // looks the same.
    EXPECT_EQ(s.typeOf("auto_play"), platform::SettingsStore::Type::Bool);
    EXPECT_EQ(s.getBool("auto_play"), false);
    EXPECT_EQ(s.getInt("mv_layout_count"), 2);
    EXPECT_EQ(s.getStringList("search_history"), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(s.getStringList("category_order_Movie_756227931"),
              (std::vector<std::string>{"Z", "A"}));
    EXPECT_FALSE(s.contains("watch_history"));
}

TEST_F(BackupFileTest, ExportOfAnEmptyStoreHasAnEmptyDataObject) {
    const std::string path = testing::makeTempDir("export") + "/empty.json";
    exportTo(path);
    Json written = Json::parse(testing::readAll(path));
    // empty() is also true for null and for an empty array, so the object type is checked first.
    EXPECT_TRUE(written["data"].is_object());
    EXPECT_TRUE(written["data"].empty());
}

TEST_F(BackupFileTest, AnExistingFileIsReplacedWholeAndMadeOwnerOnly) {
    const std::string path = testing::makeTempDir("export") + "/backup.json";
    // Far longer than the new backup: if the file were overwritten in place without being cut, the
    // remaining x's would make the parse below fail.
    testing::writeAll(path, std::string(10000, 'x'));
    ::chmod(path.c_str(), 0644);
    settings().setString("app_lang", "en");
    exportTo(path);
    // The mode was 0644 before, so the export must set its own mode and not keep that of the
    // replaced file.
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(Json::parse(testing::readAll(path))["data"]["app_lang"], "en");
}

TEST_F(BackupFileTest, AFailedWriteThrowsAndLeavesWhatWasThere) {
    const std::string dir = testing::makeTempDir("export");
    // A folder of the chosen name: the rename over it fails.
    const std::string path = dir + "/backup.json";
    ASSERT_TRUE(platform::files::ensureDir(path));
    // Content inside the folder shows that the failed write didn't clear the target to make room.
    testing::writeAll(path + "/kept.txt", "old");
    EXPECT_THROW(writeBackupFile(path, "new"), std::runtime_error);
    EXPECT_EQ(testing::readAll(path + "/kept.txt"), "old");
    // The folder is the sole entry left, so a temporary file written next to it must have been
    // removed after the failure.
    EXPECT_EQ(platform::files::listDir(dir), std::vector<std::string>{"backup.json"});
}

TEST_F(BackupFileTest, ForeignFilesAndWrongTypesWriteNothing) {
    struct Case {
        const char* what;
        std::string text;
    };
    // The first file has a valid value under a foreign app name; the second has the right name but
    // a number where app_lang needs a text. Both must be refused.
    const Case cases[] = {
        {"another program's backup",
         R"({"app":"other_player","backupVersion":1,"data":{"app_lang":"en"}})"},
        {"a wrong-type value", R"({"app":"valdora_iptv_player","data":{"app_lang":7}})"},
    };
    for (const Case& c : cases) {
        useFreshStore();
        settings().setString("app_lang", "de");
        const std::string path = testing::makeTempDir("import") + "/backup.json";
        testing::writeAll(path, c.text);
        // An exception is allowed but not required here; what counts is the state of the store,
        // checked below.
        try {
            core::applyBackupFile(path);
        } catch (const std::exception&) {
        }
        EXPECT_EQ(settings().getString("app_lang"), "de") << c.what;
        // The key list is compared too, since an import that wrote some other key would leave
        // app_lang looking right.
        EXPECT_EQ(settings().keys(), std::vector<std::string>{"app_lang"}) << c.what;
    }
}

}  // namespace
}  // namespace valdora::profiles
