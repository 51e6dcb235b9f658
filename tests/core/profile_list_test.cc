// The one owner of "iptv_profiles" and "active_profile_url": each change starts from the list as
// stored at that moment, finds its record by name and address, writes the list and the active
// profile together or not at all, and leaves a stored list that cannot be read as it is.
#include "app/core/profile_list.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/stored_url.h"
#include "app/core/first_screen.h"
#include "tests/support/test_env.h"

namespace valdora::core {
namespace {

using core::ProfileRecord;

std::vector<std::string> names(const std::vector<ProfileRecord>& profiles) {
    std::vector<std::string> out;
    for (const ProfileRecord& p : profiles) {
        out.push_back(profileField(p, "name"));
    }
    return out;
}

// Gives a test a store on its own database file. Fixture tests that loop over cases call SetUp
// again for each case, which replaces path and store; their expectations need the new store to be
// empty, for example where an absent active profile is expected after a case that stored one.
class ProfileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = testing::makeTempDir("profiles") + "/settings.db";
        store = platform::SettingsStore::open(path);
        ASSERT_NE(store, nullptr);
    }
    // Stores `plain` with every "url" scrambled, and `active` (plain) when given.
    void storeList(const std::vector<ProfileRecord>& plain,
                   const std::optional<std::string>& active = std::nullopt) {
        std::vector<ProfileRecord> scrambled = plain;
        for (ProfileRecord& p : scrambled) {
            p["url"] = base::_encodeUrl(p["url"]);
        }
        ASSERT_TRUE(store->setString(core::kProfilesKey, profileListText(scrambled)));
        if (active) {
            ASSERT_TRUE(store->setString(core::kActiveProfileUrlKey, base::_encodeUrl(*active)));
        }
    }
    std::vector<ProfileRecord> stored() { return plainProfiles(readProfileList(*store)); }
    // Another connection adds `trigger`, which refuses some writes as a kill or a full disk
    // would stop them half way.
    void refuse(const std::string& trigger) {
        sqlite3* other = nullptr;
        // Opened without the create flag, so a wrong path fails here and does not make a new empty
        // database.
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // The trigger becomes part of the database schema, so it also acts on writes made through
        // the store's own connection.
        ASSERT_EQ(sqlite3_exec(other, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
    std::string path;
    std::unique_ptr<platform::SettingsStore> store;
};

TEST_F(ProfileListTest, WritesCompactJsonInRecordKeyOrderWithScrambledAddresses) {
    std::vector<ProfileRecord> written = storeAddedProfiles(
        {{{"name", "Ev \"1\""}, {"url", "http://x"}, {"color", "FFC107"}}}, false, *store);
    ASSERT_EQ(written.size(), 1u);
    // Compared as raw text: no spaces, keys in the order the record gave them, the quotes in the
    // name escaped, and the url in its scrambled form while name and color stay plain.
    EXPECT_EQ(store->getString("iptv_profiles"), R"([{"name":"Ev \"1\"","url":")" +
                                                     base::_encodeUrl("http://x") +
                                                     R"(","color":"FFC107"}])");
    EXPECT_EQ(stored(), written) << "what the owner returns is what is stored, plain";
    EXPECT_EQ(profileField(written[0], "url"), "http://x");
    EXPECT_FALSE(store->contains("active_profile_url"));
}

TEST_F(ProfileListTest, EachChangeStartsFromTheStoredList) {
    ASSERT_TRUE(store->setString("iptv_profiles", R"([{"name":"A","url":"a"}])"));
    std::vector<ProfileRecord> seenEarlier = readProfileList(*store);
    // Another screen adds a profile after this caller looked at the list.
    ASSERT_TRUE(
        store->setString("iptv_profiles", R"([{"name":"A","url":"a"},{"url":"b","name":"B"}])"));
    // The call is given only the new record. Anything else in the resulting list must come from
    // the store, so the outdated copy with one profile cannot undo B.
    storeAddedProfiles({{{"name", "C"}, {"url", "c"}}}, false, *store);
    EXPECT_EQ(seenEarlier.size(), 1u);
    // A and B keep their plain addresses, because records already stored are written back as they
    // were; scrambling applies to the added record C.
    EXPECT_EQ(store->getString("iptv_profiles"),
              R"([{"name":"A","url":"a"},{"url":"b","name":"B"},{"name":"C","url":")" +
                  base::_encodeUrl("c") + R"("}])")
        << "the other screen's profile and its key order survive";
}

// Every change, by every caller, on each kind of unreadable text.
TEST_F(ProfileListTest, AnUnreadableListIsNeverWrittenOver) {
    struct Text {
        const char* label;
        std::function<bool(platform::SettingsStore&)> store;
    };
    // The first text breaks off in the middle; the next three are valid JSON of the wrong shape.
    // The last is a string list, which is why each entry brings its own way of storing.
    const std::vector<Text> texts = {
        {"not JSON", [](auto& s) { return s.setString("iptv_profiles", "[{\"name\":"); }},
        {"not a list", [](auto& s) { return s.setString("iptv_profiles", R"({"name":"A"})"); }},
        {"an entry that is no object",
         [](auto& s) { return s.setString("iptv_profiles", R"([{"name":"A"},3])"); }},
        {"a value that is no text",
         [](auto& s) { return s.setString("iptv_profiles", R"([{"name":"A","pin":1234}])"); }},
        {"stored under another type",
         [](auto& s) {
             return s.setStringList("iptv_profiles", {"a", "b"});
         }},
    };
    const ProfileRef ref{"A", "http://a", 0};
    const ProfileRecord record = {{"name", "A"}, {"url", "http://a"}};
    struct Change {
        const char* label;
        std::function<void(platform::SettingsStore&)> run;
    };
    // Both values of the flag of storeAddedProfiles are covered, and the changes that go by
    // reference. Those must judge the stored text before they look for the record, since a record
    // that is not found gives an empty result and no exception.
    const std::vector<Change> changes = {
        {"bulk add", [&](auto& s) { (void)storeAddedProfiles({record}, false, s); }},
        {"phone add", [&](auto& s) { (void)storeAddedProfiles({record}, true, s); }},
        {"editor save", [&](auto& s) { (void)storeEditorProfile(record, "http://a", s); }},
        {"move", [&](auto& s) { (void)storeMove(ref, 1, s); }},
        {"edit", [&](auto& s) { (void)storeEdit(ref, record, s); }},
        {"delete", [&](auto& s) { (void)storeDelete(ref, s); }},
    };
    for (const Text& text : texts) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(text.label) + ", " + change.label);
            SetUp();
            ASSERT_TRUE(text.store(*store));
            ASSERT_TRUE(store->setString("active_profile_url", base::_encodeUrl("http://a")));
            // Both getters are compared before and after, since one text is stored as a string
            // list and the others as a string.
            auto before = store->getString("iptv_profiles");
            auto beforeList = store->getStringList("iptv_profiles");
            EXPECT_THROW(change.run(*store), ProfileListUnreadable);
            EXPECT_THROW((void)readProfileList(*store), ProfileListUnreadable);
            EXPECT_EQ(store->getString("iptv_profiles"), before);
            EXPECT_EQ(store->getStringList("iptv_profiles"), beforeList);
            EXPECT_EQ(store->getString("active_profile_url"), base::_encodeUrl("http://a"));
        }
    }
}

TEST_F(ProfileListTest, OnlyTheEditorReplacesAListKeptAsideByTheFirstScreen) {
    // The list text breaks off after the name key, and the kept-aside text starts the same but
    // goes on. Sharing a beginning is not enough: the editor may replace the list when the two
    // texts are equal.
    ASSERT_TRUE(store->setString("iptv_profiles", "[{\"name\":"));
    ASSERT_TRUE(store->setString("iptv_profiles_unreadable", "[{\"name\":\"other"));
    const ProfileRecord record = {{"name", "New"}, {"url", "http://new"}};
    EXPECT_THROW((void)storeEditorProfile(record, std::nullopt, *store), ProfileListUnreadable)
        << "a different kept-aside text does not cover this one";

    ASSERT_TRUE(store->setString("iptv_profiles_unreadable", "[{\"name\":"));
    EXPECT_THROW((void)storeAddedProfiles({record}, false, *store), ProfileListUnreadable)
        << "adding only the new profiles would hide the broken ones";
    EXPECT_THROW((void)storeDelete({"A", "http://a", 0}, *store), ProfileListUnreadable);
    // With the same text kept aside the broken list counts as empty for the editor, so the new
    // profile becomes its one record.
    EXPECT_EQ(names(storeEditorProfile(record, std::nullopt, *store)),
              (std::vector<std::string>{"New"}));
    EXPECT_EQ(store->getString("iptv_profiles"),
              R"([{"name":"New","url":")" + base::_encodeUrl("http://new") + R"("}])");
    // The kept-aside copy outlives the replacement, as the list key no longer holds the broken
    // text.
    EXPECT_EQ(store->getString("iptv_profiles_unreadable"), "[{\"name\":");
}

TEST_F(ProfileListTest, ARestoreOpensTheActiveProfileElseTheFirst) {
    const std::string a = base::_encodeUrl("http://a/list.m3u");
    const std::string b = base::_encodeUrl("xtream://http://b:::u:::p");
    struct Case {
        const char* label;
        std::optional<std::string> active;
        std::optional<std::string> profiles;
        std::string expected;
    };
    // An active address wins even when no record has it: the first case opens b though the list
    // holds just a. An empty active text counts as none, and then the first record decides,
    // whether its address is plain or scrambled. With no address to open the result is empty text.
    const std::vector<Case> cases = {
        {"active profile", b, R"([{"name":"A","url":")" + a + R"("}])",
         "xtream://http://b:::u:::p"},
        {"no active profile: the first", std::nullopt,
         R"([{"name":"A","url":")" + a + R"("},{"url":")" + b + R"("}])", "http://a/list.m3u"},
        {"empty active profile: the first", "", R"([{"url":"http://plain"}])", "http://plain"},
        {"first without a url", std::nullopt, R"([{"name":"A"}])", ""},
        {"no profiles", std::nullopt, "[]", ""},
        {"nothing stored", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.active) {
            ASSERT_TRUE(store->setString("active_profile_url", *c.active));
        }
        if (c.profiles) {
            ASSERT_TRUE(store->setString("iptv_profiles", *c.profiles));
        }
        EXPECT_EQ(restoredProfileUrl(*store), c.expected) << c.label;
    }
    SetUp();
    // Valid JSON that is not a list is refused here as well, so a broken list is not taken for an
    // empty one, which would give empty text.
    ASSERT_TRUE(store->setString("iptv_profiles", "{}"));
    EXPECT_THROW((void)restoredProfileUrl(*store), ProfileListUnreadable);
}

TEST(ProfileListFind, ByCardReferenceAndByAddress) {
    // Records 1 and 2 share name and address and differ in color alone, record 4 shares just their
    // address, and record 3 is stored plain. A lookup therefore has to compare both fields, accept
    // both forms of address and count equal records.
    const std::vector<ProfileRecord> stored = {
        {{"name", "A"}, {"url", base::_encodeUrl("http://a")}},
        {{"name", "X"}, {"url", base::_encodeUrl("http://x")}, {"color", "111111"}},
        {{"name", "X"}, {"url", base::_encodeUrl("http://x")}, {"color", "222222"}},
        {{"name", "P"}, {"url", "http://plain"}},
        {{"name", "Y"}, {"url", base::_encodeUrl("http://x")}},
    };
    struct ByRef {
        const char* label;
        ProfileRef ref;
        std::optional<std::size_t> at;
    };
    const ByRef byRef[] = {
        {"name and address", {"A", "http://a", 0}, 0},
        {"the second of two equal cards", {"X", "http://x", 1}, 2},
        {"a third that is not stored", {"X", "http://x", 2}, std::nullopt},
        {"a plain stored address", {"P", "http://plain", 0}, 3},
        {"same address, other name", {"Y", "http://x", 0}, 4},
        {"renamed meanwhile", {"B", "http://a", 0}, std::nullopt},
        {"the scrambled form is no address", {"A", base::_encodeUrl("http://a"), 0}, std::nullopt},
    };
    for (const ByRef& c : byRef) {
        EXPECT_EQ(findProfile(stored, c.ref), c.at) << c.label;
    }
    // References are built from the plain list and looked up in the stored one. Index 2 is the
    // second X, so its reference carries occurrence 1 and leads back to index 2.
    const std::vector<ProfileRecord> plain = plainProfiles(stored);
    EXPECT_EQ(findProfile(stored, profileRefAt(plain, 2)), 2u) << "a card's reference finds it";
    // Five records end at index 4, so index 5 gives a reference marked with -1.
    EXPECT_EQ(profileRefAt(plain, 5).occurrence, -1);

    struct ByUrl {
        std::string url;
        std::optional<std::size_t> at;
    };
    const ByUrl byUrl[] = {
        {"http://x", 1}, {"http://plain", 3}, {"http://gone", std::nullopt}, {"", std::nullopt}};
    for (const ByUrl& c : byUrl) {
        EXPECT_EQ(findProfileByUrl(stored, c.url), c.at) << c.url;
    }
}

// What each change does to the list and to the active profile, written in one transaction.
TEST_F(ProfileListTest, EachChangeLeavesTheListAndTheActiveProfileSo) {
    const std::vector<ProfileRecord> list = {{{"name", "A"}, {"url", "http://a"}},
                                             {{"name", "B"}, {"url", "http://b"}}};
    const ProfileRecord newRecord = {{"name", "N"}, {"url", "http://n"}};
    using Run = std::function<void(platform::SettingsStore&)>;
    struct Case {
        const char* what;
        std::vector<ProfileRecord> list;
        std::optional<std::string> active;  // plain; none: not stored
        Run run;
        std::vector<std::string> names;
        std::optional<std::string> activeAfter;  // none: the key is absent
    };
    // Adding in bulk and moving leave the active address alone, while the editor and the phone
    // make their own profile active. Editing by reference changes it when the edited profile was
    // the active one. A delete clears it when no record is left to carry the address, or when the
    // list becomes empty.
    const std::vector<Case> cases = {
        {"bulk add: the active profile is left alone",
         list,
         "http://b",
         [&](auto& s) {
             // The same record given twice is stored twice; equal records are not merged.
             storeAddedProfiles({newRecord, newRecord}, false, s);
         },
         {"A", "B", "N", "N"},
         "http://b"},
        {"phone add: the new profile is active",
         list,
         "http://b",
         [&](auto& s) { storeAddedProfiles({newRecord}, true, s); },
         {"A", "B", "N"},
         "http://n"},
        {"editor, new profile: appended and active",
         list,
         "http://a",
         [&](auto& s) { storeEditorProfile(newRecord, std::nullopt, s); },
         {"A", "B", "N"},
         "http://n"},
        {"editor, edited profile: in its place and active",
         list,
         "http://a",
         [&](auto& s) { storeEditorProfile(newRecord, "http://b", s); },
         {"A", "N"},
         "http://n"},
        {"editor, edited profile deleted meanwhile: appended",
         list,
         std::nullopt,
         [&](auto& s) { storeEditorProfile(newRecord, "http://gone", s); },
         {"A", "B", "N"},
         "http://n"},
        {"move: the active profile is left alone",
         list,
         "http://a",
         [](auto& s) {
             storeMove({"A", "http://a", 0}, +1, s);
         },
         {"B", "A"},
         "http://a"},
        {"move past the end: nothing moves",
         list,
         "http://a",
         [](auto& s) {
             storeMove({"A", "http://a", 0}, -1, s);
         },
         {"A", "B"},
         "http://a"},
        {"edit of the active profile: the active profile follows it",
         list,
         "http://a",
         [&](auto& s) {
             storeEdit({"A", "http://a", 0}, newRecord, s);
         },
         {"N", "B"},
         "http://n"},
        {"edit of another profile: the active profile is left alone",
         list,
         "http://a",
         [&](auto& s) {
             storeEdit({"B", "http://b", 0}, newRecord, s);
         },
         {"A", "N"},
         "http://a"},
        {"edit with no active profile",
         list,
         std::nullopt,
         [&](auto& s) {
             // An edit does not make its profile active, it carries along an address that was
             // active before. Here none was, so the key stays absent.
             storeEdit({"A", "http://a", 0}, newRecord, s);
         },
         {"N", "B"},
         std::nullopt},
        {"delete of the active profile: no profile is active",
         list,
         "http://a",
         [](auto& s) {
             storeDelete({"A", "http://a", 0}, s);
         },
         {"B"},
         std::nullopt},
        {"delete of another profile: the active profile is left alone",
         list,
         "http://a",
         [](auto& s) {
             storeDelete({"B", "http://b", 0}, s);
         },
         {"A"},
         "http://a"},
        {"delete of the active profile whose address is stored twice",
         {list[0], list[1], {{"name", "A again"}, {"url", "http://a"}}},
         "http://a",
         [](auto& s) {
             storeDelete({"A", "http://a", 0}, s);
         },
         {"B", "A again"},
         "http://a"},
        {"delete of the last profile: no profile is active",
         {list[0]},
         "http://other",
         [](auto& s) {
             // The active address belongs to no record here, so comparing it with the deleted
             // address would leave it in place. An emptied list clears it regardless.
             storeDelete({"A", "http://a", 0}, s);
         },
         {},
         std::nullopt},
        {"switch",
         list,
         "http://a",
         [](auto& s) { EXPECT_TRUE(storeActiveProfile("http://b", s)); },
         {"A", "B"},
         "http://b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        storeList(c.list, c.active);
        c.run(*store);
        EXPECT_EQ(names(stored()), c.names);
        EXPECT_EQ(storedActiveUrl(*store), c.activeAfter);
        // An absent key and an empty value are different results, so the key itself is checked
        // too. The comparison with the scrambled form below works because the same address gives
        // the same scrambled text each time.
        EXPECT_EQ(store->contains("active_profile_url"), c.activeAfter.has_value());
        if (c.activeAfter) {
            EXPECT_EQ(store->getString("active_profile_url"), base::_encodeUrl(*c.activeAfter));
        }
    }
}

TEST_F(ProfileListTest, TheManagerFindsItsRecordInTheListAsStoredNow) {
    storeList({{{"name", "A"}, {"url", "http://a/1"}, {"color", "E53935"}},
               {{"name", "B"}, {"url", "http://b/1"}}},
              "http://b/1");
    // This snapshot stands for a screen that is not refreshed: the references below come from it
    // while the store moves on.
    const std::vector<ProfileRecord> shown = stored();
    storeAddedProfiles({{{"name", "New"}, {"url", "http://new/1"}}}, false, *store);

    // The store holds A, B, New by now. A moves from 0 to 1 and B takes its place, while New,
    // unknown to the snapshot, keeps its position.
    std::optional<StoredProfiles> moved = storeMove(profileRefAt(shown, 0), +1, *store);
    ASSERT_TRUE(moved);
    EXPECT_EQ(names(moved->profiles), (std::vector<std::string>{"B", "A", "New"}));
    EXPECT_EQ(stored(), moved->profiles);
    EXPECT_EQ(moved->activeUrl, "http://b/1");
    EXPECT_EQ(profileField(stored()[1], "color"), "E53935") << "other keys kept";
    EXPECT_TRUE(readProfileList(*store)[1].at("url").starts_with("enc://"));

    // The screen still thinks B is at 1; the edit finds it by name and address at 0.
    std::optional<StoredProfiles> after =
        storeEdit(profileRefAt(shown, 1), {{"name", "B2"}, {"url", "http://b/2"}}, *store);
    ASSERT_TRUE(after);
    EXPECT_EQ(names(after->profiles), (std::vector<std::string>{"B2", "A", "New"}));
    EXPECT_EQ(profileField(after->profiles[0], "url"), "http://b/2");
    EXPECT_EQ(after->activeUrl, "http://b/2");

    // A record deleted elsewhere is not written at all.
    EXPECT_FALSE(storeDelete(profileRefAt(shown, 1), *store)) << "B is no longer stored";
    // The edit turned B into B2 with a new address, so the old reference matches nothing. The
    // result is then empty, with no exception.
    EXPECT_FALSE(storeMove(profileRefAt(shown, 1), +1, *store));
    EXPECT_FALSE(storeEdit(profileRefAt(shown, 1), {{"name", "B3"}}, *store));
    EXPECT_EQ(names(stored()), (std::vector<std::string>{"B2", "A", "New"}));
    // A has changed its position but neither name nor address, so its reference from the snapshot
    // still works.
    std::optional<StoredProfiles> left = storeDelete(profileRefAt(shown, 0), *store);
    ASSERT_TRUE(left);
    EXPECT_EQ(names(left->profiles), (std::vector<std::string>{"B2", "New"}));
}

TEST_F(ProfileListTest, EqualProfilesAreTakenInTheirOrder) {
    // The color tells the two records apart after the delete. The reference to index 1 carries
    // occurrence 1; without that count the first match would go and 222222 would remain.
    storeList({{{"name", "X"}, {"url", "http://x"}, {"color", "111111"}},
               {{"name", "X"}, {"url", "http://x"}, {"color", "222222"}}});
    std::optional<StoredProfiles> left = storeDelete(profileRefAt(stored(), 1), *store);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->profiles.size(), 1u);
    EXPECT_EQ(profileField(left->profiles[0], "color"), "111111");
}

TEST_F(ProfileListTest, TheEditedRecordKeepsItsPlaceAndLosesOldKeys) {
    // Written out by hand instead of through storeList, which would scramble C too; C has to stay
    // plain for the second case. B carries iconCode and pin, keys that the new record lacks.
    const std::vector<ProfileRecord> list = {
        {{"name", "A"}, {"url", base::_encodeUrl("http://a/list.m3u")}},
        {{"name", "B"},
         {"url", base::_encodeUrl("xtream://http://b:8080:::u:::p")},
         {"iconCode", "58381"},
         {"color", "#43a047"},
         {"pin", "hash-of-b"}},
        {{"name", "C"}, {"url", "http://c/plain.m3u"}},
    };
    struct Case {
        const char* label;
        std::optional<std::string> editUrl;
        std::size_t at;
    };
    // The last value is the index where the new record must end up. 3 is one past the three stored
    // records, so the record is appended and the list grows to four.
    const std::vector<Case> cases = {
        {"scrambled match", "xtream://http://b:8080:::u:::p", 1},
        {"a plain stored url matches too", "http://c/plain.m3u", 2},
        {"deleted meanwhile: appended", "http://gone/list.m3u", 3},
        {"new profile: appended", std::nullopt, 3},
    };
    const ProfileRecord record = {{"name", "New"}, {"url", "http://new/x.m3u"}, {"color", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        ASSERT_TRUE(store->setString(core::kProfilesKey, profileListText(list)));
        std::vector<ProfileRecord> written = storeEditorProfile(record, c.editUrl, *store);
        std::vector<ProfileRecord> now = readProfileList(*store);
        EXPECT_EQ(plainProfiles(now), written);
        ASSERT_EQ(now.size(), c.at == 3 ? 4u : 3u);
        // The whole record is compared, so an iconCode or pin left over from B would fail: the new
        // record replaces the old one and is not merged into it.
        EXPECT_EQ(now[c.at], (ProfileRecord{{"name", "New"},
                                            {"url", base::_encodeUrl("http://new/x.m3u")},
                                            {"color", "1"}}));
        // The other records are compared in their stored form, so a plain address among them must
        // still be plain after a save that scrambles the new one.
        for (std::size_t i = 0; i < 3; ++i) {
            if (i != c.at) {
                EXPECT_EQ(now[i], list[i]) << "record " << i;
            }
        }
        EXPECT_EQ(store->getString(core::kActiveProfileUrlKey),
                  base::_encodeUrl("http://new/x.m3u"));
    }
}

// A write that stops half way leaves neither key changed: never an active profile that is no
// longer stored, nor a new profile that is not the active one.
TEST_F(ProfileListTest, TheListAndTheActiveProfileAreWrittenTogetherOrNotAtAll) {
    const std::vector<ProfileRecord> list = {{{"name", "A"}, {"url", "http://a"}},
                                             {{"name", "B"}, {"url", "http://b"}}};
    const ProfileRecord newRecord = {{"name", "N"}, {"url", "http://n"}};
    struct Case {
        const char* what;
        const char* trigger;
        std::function<void(platform::SettingsStore&)> run;
    };
    // The condition limits the refusal to the row of the active profile, so the write of the list
    // can succeed and the change fails on its other half. ABORT undoes the one refused statement;
    // undoing the list write too takes the surrounding transaction.
    const char* refuseRemoval =
        "CREATE TRIGGER refuse BEFORE DELETE ON settings WHEN OLD.key = 'active_profile_url'"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END";
    // The active profile is stored before the change runs, so its new value has to reach the table
    // as an update of that row for this trigger to act.
    const char* refuseUpdate =
        "CREATE TRIGGER refuse BEFORE UPDATE ON settings WHEN NEW.key = 'active_profile_url'"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END";
    const std::vector<Case> cases = {
        {"delete of the active profile", refuseRemoval,
         [](auto& s) {
             (void)storeDelete({"A", "http://a", 0}, s);
         }},
        {"edit of the active profile", refuseUpdate,
         [&](auto& s) {
             (void)storeEdit({"A", "http://a", 0}, newRecord, s);
         }},
        {"editor save", refuseUpdate,
         [&](auto& s) { (void)storeEditorProfile(newRecord, "http://a", s); }},
        {"phone add", refuseUpdate,
         [&](auto& s) { (void)storeAddedProfiles({newRecord}, true, s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        storeList(list, "http://a");
        const auto before = store->getString(core::kProfilesKey);
        // Set after the starting state is stored and its text taken, so the refusal meets the
        // change under test and not the preparation.
        refuse(c.trigger);
        EXPECT_THROW(c.run(*store), ProfileListNotSaved);
        EXPECT_EQ(store->getString(core::kProfilesKey), before) << "the list was rolled back";
        EXPECT_EQ(storedActiveUrl(*store), "http://a");
    }
}

}  // namespace
}  // namespace valdora::core
