/*
 * Checks how settings are exported to a JSON backup and applied again, against a real settings
 * store on disk. Fixture tests start on a store in a new folder, write a backup text to a file in
 * the home folder, hand its path to applyBackupFile and read the store back. The store is
 * process-wide, reached through settings(), so swapping it in the middle of a test plays the part
 * of a new installation. An accepted backup writes its allowed keys and leaves the rest of the
 * store alone, while a refused one throws and changes nothing. The allow list that decides which
 * keys take part is checked on its own at the end.
 */
#include "app/core/backup_payload.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/first_screen.h"
#include "platform/settings_store.h"
#include "tests/support/test_env.h"

namespace valdora::core {
namespace {

using Json = nlohmann::ordered_json;
using platform::settings;
using platform::SettingsStore;

class BackupPayloadTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so values written by one test cannot reach the next
    // through the shared store.
    void SetUp() override { useFreshStore(); }

    // Replaces the process-wide store with one in a new folder. Call settings() again afterwards,
    // because a reference taken earlier does not refer to the new store.
    void useFreshStore() {
        std::string dir = testing::makeTempDir("store");
        platform::useSettingsStore(SettingsStore::open(dir + "/settings.db"));
    }

    // Writes `content` to a new file in the sandboxed home folder and returns its path.
    std::string backupFile(const std::string& content) {
        // The counter is static, so it runs on across tests and loop passes: the first call gives
        // a name ending in 1, the second in 2, and no file is written over.
        static int serial = 0;
        // HOME must be set by the test environment, since a std::string cannot be built from the
        // null pointer getenv returns for an unset variable.
        std::string path = std::string(std::getenv("HOME")) + "/valdora_iptv_yedek_" +
                           std::to_string(++serial) + ".json";
        testing::writeAll(path, content);
        return path;
    }

    // Wraps `data` in the outer object that applyBackupFile looks for. The appVersion and
    // exportedAt members of a real export are left out, so tests that apply this text also show
    // that a restore does not need them.
    static std::string backupText(const Json& data) {
        Json payload = {{"app", "valdora_iptv_player"}, {"backupVersion", 1}, {"data", data}};
        return payload.dump(2);
    }

    // Sets 20 keys of mixed types, 15 that belong in a backup and 5 that do not (the two pos_
    // keys, watch_history, last_volume and tmdb_poster_cache). The order of the calls matters: the
    // payload test expects the exported keys in this same order.
    void fillStore() {
        SettingsStore& s = settings();
        s.setString("iptv_profiles", R"([{"name":"Ev","url":"enc://AAEC"}])");
        s.setString("pos_123", "x");
        s.setInt("pos_123_dur", 600);
        s.setString("active_profile_url", "enc://AAEC");
        s.setString("watch_history", "[]");
        s.setString("app_lang", "de");
        s.setDouble("last_volume", 0.5);
        s.setBool("hardware_accel", false);
        s.setBool("auto_play", true);
        s.setString("tmdb_poster_cache", "{}");
        s.setString("iptv_favorites", R"([{"name":"A","url":"http://h/1"}])");
        // An empty string is a value like others: it must be exported and restored as "", not
        // skipped as if the key were missing.
        s.setString("epg_url_override", "");
        s.setString("vod_ratings", "{}");
        s.setStringList("search_history", {"haber", "film"});
        s.setInt("mv_layout_count", 4);
        s.setStringList("hidden_categories_Live_4711", {"Spor"});
        s.setStringList("category_order_Movie_4711", {"B", "A"});
        // Written after the longer key that begins with the same text. Sorting would put this one
        // first, so the expected order shows that the export follows the store and not the
        // alphabet.
        s.setStringList("category_order_Movie", {"A"});
        s.setString("mv_slot_url_0", "http://h/live/u/p/1.ts");
        s.setString("category_type_override_4711", R"({"Spor":"Live"})");
    }
};

TEST_F(BackupPayloadTest, PayloadHoldsBackupKeysInStoreOrder) {
    fillStore();
    Json payload = _buildBackupPayload();

    std::vector<std::string> members;
    for (auto it = payload.begin(); it != payload.end(); ++it)
        members.push_back(it.key());
    // The order can be compared because ordered_json keeps members as they were inserted. The
    // default nlohmann::json would return them sorted by key.
    EXPECT_EQ(members, (std::vector<std::string>{"app", "backupVersion", "appVersion", "exportedAt",
                                                 "data"}));
    EXPECT_EQ(payload["app"], "valdora_iptv_player");
    EXPECT_EQ(payload["backupVersion"], 1);
    // The expected version is written out here, so this line has to change whenever the payload
    // reports another one.
    EXPECT_EQ(payload["appVersion"], "1.0.71");

    std::string at = payload["exportedAt"].get<std::string>();
    // A date, "T", a time and "." take 20 characters. Three fraction digits make 23 and six make
    // 26, which leaves no room for a time zone suffix. The ASSERT ends the test before the loop
    // reads a text of another length.
    ASSERT_TRUE(at.size() == 23 || at.size() == 26) << at;
    for (std::size_t i = 0; i < at.size(); ++i) {
        // Builds the character wanted at each position, with '9' standing for any digit. Position
        // 4 must be "-", for instance, while position 5 may hold 0 to 9.
        char expected = i == 4 || i == 7     ? '-'
                        : i == 10            ? 'T'
                        : i == 13 || i == 16 ? ':'
                        : i == 19            ? '.'
                                             : '9';
        if (expected == '9') {
            EXPECT_TRUE(at[i] >= '0' && at[i] <= '9') << at;
        } else {
            EXPECT_EQ(at[i], expected) << at;
        }
    }

    std::vector<std::string> keys;
    for (auto it = payload["data"].begin(); it != payload["data"].end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{
                  "iptv_profiles", "active_profile_url", "app_lang", "hardware_accel", "auto_play",
                  "iptv_favorites", "epg_url_override", "vod_ratings", "search_history",
                  "mv_layout_count", "hidden_categories_Live_4711", "category_order_Movie_4711",
                  "category_order_Movie", "mv_slot_url_0", "category_type_override_4711"}));
    const Json& data = payload["data"];
    // The profile list stays a string that contains JSON, and its addresses keep their stored
    // form. The export does not parse the list into nested JSON.
    EXPECT_EQ(data["iptv_profiles"], R"([{"name":"Ev","url":"enc://AAEC"}])");
    EXPECT_EQ(data["hardware_accel"], false);
    EXPECT_EQ(data["mv_layout_count"], 4);
    EXPECT_EQ(data["search_history"], Json::array({"haber", "film"}));
}

// Exports from one store, switches to a second and applies the file there, so the values checked
// below can only have come through the file.
TEST_F(BackupPayloadTest, RoundTripThroughFileRestoresEveryValue) {
    fillStore();
    Json payload = _buildBackupPayload();
    std::string path = backupFile(payload.dump(2));

    useFreshStore();
    // One key that the backup also holds and one that it does not. The first must be overwritten,
    // "tr" becoming "de", and the second must survive, because a restore merges into the store and
    // does not clear it.
    settings().setString("app_lang", "tr");
    settings().setString("last_volume_marker", "kept");
    applyBackupFile(path);

    SettingsStore& s = settings();
    EXPECT_EQ(s.getString("iptv_profiles"), R"([{"name":"Ev","url":"enc://AAEC"}])");
    EXPECT_EQ(s.getString("active_profile_url"), "enc://AAEC");
    EXPECT_EQ(s.getString("app_lang"), "de");
    EXPECT_EQ(s.getBool("hardware_accel"), false);
    EXPECT_EQ(s.getBool("auto_play"), true);
    EXPECT_EQ(s.getString("epg_url_override"), "");
    EXPECT_EQ(s.getStringList("search_history"), (std::vector<std::string>{"haber", "film"}));
    EXPECT_EQ(s.getInt("mv_layout_count"), 4);
    EXPECT_EQ(s.getStringList("hidden_categories_Live_4711"), std::vector<std::string>{"Spor"});
    EXPECT_EQ(s.getStringList("category_order_Movie"), std::vector<std::string>{"A"});
    EXPECT_EQ(s.getString("mv_slot_url_0"), "http://h/live/u/p/1.ts");
    EXPECT_EQ(s.getString("category_type_override_4711"), R"({"Spor":"Live"})");
    EXPECT_EQ(s.getString("last_volume_marker"), "kept");
    // These four were set in the first store but are not backup keys, so they never entered the
    // file and the second store must not know them.
    EXPECT_FALSE(s.contains("pos_123"));
    EXPECT_FALSE(s.contains("watch_history"));
    EXPECT_FALSE(s.contains("last_volume"));
    EXPECT_FALSE(s.contains("tmdb_poster_cache"));

    // Built again from the restored store, the data holds the same values.
    EXPECT_EQ(nlohmann::json(_buildBackupPayload()["data"]), nlohmann::json(payload["data"]));
}

TEST_F(BackupPayloadTest, ValuesAreStoredByTheirJsonType) {
    // The list as a whole must be an array, but its elements may be of other types: those that are
    // not strings are stored as their JSON text, so 7 becomes "7" and null becomes "null". The
    // last two keys are not on the allow list. They are skipped and do not make the file invalid.
    applyBackupFile(backupFile(backupText({
        {"mv_layout_count", 2},
        {"auto_play", false},
        {"search_history", Json::array({"a", 7, 1.5, nullptr})},
        {"category_order_Live", Json::array()},
        {"unknown_key", "x"},
        {"pos_99", 120},
    })));
    SettingsStore& s = settings();
    // The number has to arrive as an integer, since the restore picks the stored type from the
    // JSON type and not from the key alone.
    EXPECT_EQ(s.typeOf("mv_layout_count"), SettingsStore::Type::Integer);
    EXPECT_EQ(s.getInt("mv_layout_count"), 2);
    EXPECT_EQ(s.getBool("auto_play"), false);
    EXPECT_EQ(s.getStringList("search_history"),
              (std::vector<std::string>{"a", "7", "1.5", "null"}));
    EXPECT_EQ(s.getStringList("category_order_Live"), std::vector<std::string>{});
    EXPECT_FALSE(s.contains("unknown_key"));
    EXPECT_FALSE(s.contains("pos_99"));
}

// A value that its readers could not use at the next start refuses the whole backup: nothing
// stored changes, not even the backup's good values, and the screens show the import error.
TEST_F(BackupPayloadTest, ABackupWithAnUnreadableValueChangesNothing) {
    SettingsStore& s = settings();
    const std::string profiles = R"([{"name":"Ev","url":"enc://AAEC"}])";
    s.setString("iptv_profiles", profiles);
    s.setString("active_profile_url", "enc://AAEC");
    s.setString("app_lang", "tr");
    s.setInt("mv_layout_count", 2);
    s.setBool("auto_play", true);
    // The full key list is compared as well, which catches a stray key that the checks of single
    // values would miss.
    const std::vector<std::string> before = s.keys();

    struct Case {
        const char* key;
        Json value;
    };
    // The profile list must be a string that holds an array of objects, so an array or object
    // given directly is refused too. A numeric pin refuses the backup instead of being dropped, as
    // dropping it would restore a locked profile without its lock. For the other keys the JSON
    // type must fit exactly: 4.0 is no integer, 0 is no bool and null is no string. Json::array
    // and Json::object are spelled out because nlohmann turns a brace list of pairs that start
    // with strings into an object.
    const Case bad[] = {
        {"iptv_profiles", "[{broken"},
        {"iptv_profiles", R"([{"name":5,"url":7},{"url":null},"str"])"},
        {"iptv_profiles", R"({"name":"A"})"},
        {"iptv_profiles", R"([{"name":"A","pin":1234}])"},
        {"iptv_profiles", Json::array({Json::array({1, 2}), Json::array({3, Json::array({4})})})},
        {"iptv_profiles", Json::array({Json::object({{"name", "x"}})})},
        {"iptv_profiles", Json::object()},
        {"active_profile_url", 123},
        {"app_lang", 5},
        {"mv_layout_count", "4"},
        {"mv_layout_count", 4.0},
        {"auto_play", 0},
        {"search_history", "haber"},
        {"hidden_categories_Live", "Spor"},
        {"mv_slot_url_1", true},
        {"vod_ratings", nullptr},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        // The good key stands before the bad one. A restore that wrote values as it read them
        // would already have stored epg_url_override when it met the error, and the check below
        // would find it.
        Json data = {{"epg_url_override", "http://h/epg.xml"}, {c.key, c.value}};
        EXPECT_THROW(applyBackupFile(backupFile(backupText(data))), BackupFormatError);
        EXPECT_EQ(s.getString("iptv_profiles"), profiles);
        EXPECT_EQ(s.getString("active_profile_url"), "enc://AAEC");
        EXPECT_EQ(s.getString("app_lang"), "tr");
        EXPECT_EQ(s.getInt("mv_layout_count"), 2);
        EXPECT_EQ(s.getBool("auto_play"), true);
        EXPECT_FALSE(s.contains("epg_url_override"));
        // The store is shared by all the cases, so this also guarantees that the next case starts
        // from the same state.
        EXPECT_EQ(s.keys(), before);
    }
}

// A store that refuses one of the writes leaves the values written before it rolled back.
TEST_F(BackupPayloadTest, ARestoreTheStoreRefusesHalfWayWritesNothing) {
    // This test opens its own store because it needs the path of the database file for a second
    // connection.
    std::string dir = testing::makeTempDir("refusing");
    platform::useSettingsStore(SettingsStore::open(dir + "/settings.db"));
    SettingsStore& s = settings();
    s.setString("iptv_profiles", "[]");
    s.setString("app_lang", "tr");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/settings.db").c_str(), &other), SQLITE_OK);
    // The trigger is saved in the database file, so it also acts on the store's own connection
    // after this one is closed. It fires on UPDATE only, so it depends on app_lang already having
    // a row, set to "tr" above, and on the store updating that row in place.
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TRIGGER refuse_lang BEFORE UPDATE ON settings"
                           " WHEN NEW.key = 'app_lang' BEGIN SELECT RAISE(ABORT, 'full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    const std::string restored = R"([{"name":"Ev","url":"enc://AAEC"}])";
    // The backup itself is valid and its profile list comes first. That write succeeds, the one
    // for app_lang is aborted, and the list must return to "[]", which takes one transaction
    // around both writes.
    EXPECT_THROW(
        applyBackupFile(backupFile(backupText({{"iptv_profiles", restored}, {"app_lang", "de"}}))),
        std::runtime_error);
    EXPECT_EQ(s.getString("iptv_profiles"), "[]");
    EXPECT_EQ(s.getString("app_lang"), "tr");
}

// A later version's backup may carry profile fields of other types: they are left out, and
// the list restored reads back at the next start.
TEST_F(BackupPayloadTest, ANewerVersionsProfileFieldsOfOtherTypesAreLeftOut) {
    // The path is kept because the same file is opened a second time below.
    const std::string path = testing::makeTempDir("newer") + "/settings.db";
    platform::useSettingsStore(SettingsStore::open(path));
    // A backupVersion of 99 is no reason to refuse the file. What counts is whether the values can
    // be read.
    Json payload = {
        {"app", "valdora_iptv_player"},
        {"backupVersion", 99},
        {"data",
         {{"iptv_profiles", R"([{"name":"A","url":"enc://AAEC","newField":1,"tags":["x"]},)"
                            R"({"name":"B","url":"enc://AQID","note":"kept"}])"}}}};
    applyBackupFile(backupFile(payload.dump(2)));
    // In the first profile newField is a number and tags is an array, so both go. In the second,
    // note is just as unknown but is a string, so it stays. The rule goes by the type of a field
    // and not by its name.
    EXPECT_EQ(settings().getString("iptv_profiles"),
              R"([{"name":"A","url":"enc://AAEC"},{"name":"B","url":"enc://AQID","note":"kept"}])");

    // Lets go of the current store before the file is opened again, as happens when the program
    // ends.
    platform::useSettingsStore(nullptr);
    // The store opened here is a temporary that is destroyed at the end of the statement, so
    // `choice` must hold its own data for the checks that follow.
    StartupChoice choice = decideStartup(*SettingsStore::open(path));  // the next start
    ASSERT_EQ(choice.profiles.size(), 2u);
    EXPECT_EQ(choice.screen(), FirstScreen::Dashboard);
    EXPECT_EQ(choice.profiles[1].at("note"), "kept");
}

TEST_F(BackupPayloadTest, FilesThatAreNotBackupsChangeNothing) {
    struct Case {
        const char* label;
        std::string content;
        const char* message;  // nullptr: an error other than a format error
    };
    std::string oversized = backupText({{"app_lang", "en"}});
    // Padding with spaces keeps the text valid JSON, so only its size, one byte over the limit,
    // can be the reason for the refusal.
    oversized.append(kMaxBackupFileBytes + 1 - oversized.size(), ' ');
    // Cases with a message parse as JSON but have the wrong shape, or are too large. Those with
    // nullptr fail while being read: cut-off JSON, the byte 0xff, which never occurs in UTF-8, and
    // 200000 nested arrays, which could exhaust the stack of a recursive parser. The last one is
    // well-formed JSON with a good app_lang ahead of the nested list, so that value must not be
    // stored either.
    const Case cases[] = {
        {"other app", R"({"app":"other","data":{"app_lang":"en"}})", "unrecognized backup file"},
        {"app not a string", R"({"app":1,"data":{"app_lang":"en"}})", "unrecognized backup file"},
        {"json array", R"([{"app":"valdora_iptv_player"}])", "unrecognized backup file"},
        {"no data", R"({"app":"valdora_iptv_player"})", "invalid backup: missing data"},
        {"data not an object", R"({"app":"valdora_iptv_player","data":[["app_lang","en"]]})",
         "invalid backup: missing data"},
        {"over the size limit", oversized, "unrecognized backup file"},
        {"broken json", R"({"app":"valdora_iptv_player","data":{"app_lang":"en")", nullptr},
        {"not utf-8", "{\"app\":\"valdora_iptv_player\",\"data\":{\"app_lang\":\"\xff\"}}",
         nullptr},
        {"list element nested too deep",
         R"({"app":"valdora_iptv_player","data":{"app_lang":"en","search_history":[)" +
             std::string(200000, '[') + std::string(200000, ']') + "]}}",
         nullptr},
    };
    // Cases that carry a language try to set "en". Finding "tr" after each of them shows that
    // nothing was written before the error.
    settings().setString("app_lang", "tr");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = backupFile(c.content);
        try {
            applyBackupFile(path);
            ADD_FAILURE() << "applied";
        } catch (const BackupFormatError& e) {
            // Getting here with a null message means that the wrong kind of error was thrown. The
            // ASSERT also keeps the null pointer away from the text comparison below.
            ASSERT_NE(c.message, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.message);
        } catch (const std::exception& e) {
            EXPECT_EQ(c.message, nullptr) << e.what();
        }
        EXPECT_EQ(settings().getString("app_lang"), "tr");
    }
    EXPECT_THROW(applyBackupFile(testing::sandboxRoot() + "/missing.json"), std::runtime_error);
}

// The limit is inclusive: exactly kMaxBackupFileBytes is accepted, while one byte more is refused
// in the test above. The added newlines are white space after the JSON value, which a parser
// skips.
TEST_F(BackupPayloadTest, FileAtTheSizeLimitIsAccepted) {
    std::string text = backupText({{"app_lang", "en"}});
    text.append(kMaxBackupFileBytes - text.size(), '\n');
    applyBackupFile(backupFile(text));
    EXPECT_EQ(settings().getString("app_lang"), "en");
}

// Uses TEST without the fixture, because the decision depends on the key text alone and needs no
// store.
TEST(BackupKeys, AllowList) {
    struct Case {
        const char* key;
        bool backedUp;
    };
    // Some names must match whole, so iptv_profiles_old is out although it begins with a backup
    // key. Others match by prefix and may end in a category type or a number, so
    // category_order_Live_123456 is in, while category_order without the underscore that follows
    // it is not.
    const Case cases[] = {
        {"iptv_profiles", true},
        {"mv_layout_count", true},
        {"category_order_Live", true},
        {"category_order_Live_123456", true},
        {"hidden_categories_Series_9", true},
        {"mv_slot_url_3", true},
        {"category_type_override_77", true},
        {"iptv_profiles_old", false},
        {"pos_123", false},
        {"watch_history", false},
        {"last_volume", false},
        {"tmdb_poster_cache", false},
        {"buffer_size_mb", false},
        {"category_order", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_isBackupKey(c.key), c.backedUp) << c.key;
    }
}

}  // namespace
}  // namespace valdora::core
