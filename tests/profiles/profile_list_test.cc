// The one writer of "iptv_profiles": each change starts from the list as stored at that moment,
// and a stored list that cannot be read is left as it is.
#include "app/profiles/profile_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/stored_url.h"
#include "tests/support/test_env.h"

namespace valdora::profiles {
namespace {

using core::ProfileRecord;

// Each test works on a settings file of its own. The tests that loop over cases call SetUp again
// by hand, so that nothing stored by one case is seen by the next.
class ProfileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = platform::SettingsStore::open(testing::makeTempDir("profiles") + "/settings.db");
        ASSERT_NE(store, nullptr);
    }
    std::unique_ptr<platform::SettingsStore> store;
};

// The callback edits the list in place, and updateProfileList then stores it and returns what it
// stored. Comparing that with a fresh read shows that the quotes in the name survive both the
// escaping and the parsing.
TEST_F(ProfileListTest, WritesCompactJsonInRecordKeyOrder) {
    std::vector<ProfileRecord> written = updateProfileList(
        [](std::vector<ProfileRecord>& profiles) {
            EXPECT_TRUE(profiles.empty()) << "an absent list reads as empty";
            profiles.push_back({{"name", "Ev \"1\""}, {"url", "enc://x"}, {"color", "FFC107"}});
        },
        *store);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(store->getString("iptv_profiles"),
              R"([{"name":"Ev \"1\"","url":"enc://x","color":"FFC107"}])");
    EXPECT_EQ(readProfileList(*store), written);
}

// An earlier read must not serve as the base of a later write. If the change were applied to
// seenEarlier, the result would hold A and C, and B, added in between, would be lost.
TEST_F(ProfileListTest, EachChangeStartsFromTheStoredList) {
    ASSERT_TRUE(store->setString("iptv_profiles", R"([{"name":"A","url":"a"}])"));
    std::vector<ProfileRecord> seenEarlier = readProfileList(*store);
    // Another screen adds a profile after this caller looked at the list.
    ASSERT_TRUE(
        store->setString("iptv_profiles", R"([{"name":"A","url":"a"},{"url":"b","name":"B"}])"));
    updateProfileList(
        [](std::vector<ProfileRecord>& profiles) {
            profiles.push_back({{"name", "C"}, {"url", "c"}});
        },
        *store);
    EXPECT_EQ(seenEarlier.size(), 1u);
    // B was stored with url before name and keeps that order, so records nobody touched are
    // written back as they were read, not rebuilt in a fixed order.
    EXPECT_EQ(store->getString("iptv_profiles"),
              R"([{"name":"A","url":"a"},{"url":"b","name":"B"},{"name":"C","url":"c"}])")
        << "the other screen's profile and its key order survive";
}

// Covers the ways a stored value can fail to be a list of text records, from broken JSON to a
// value of another settings type. One bad entry makes the whole list unreadable: skipping it would
// drop that profile at the next write.
TEST_F(ProfileListTest, AnUnreadableListIsNeverWrittenOver) {
    struct Case {
        const char* label;
        // Puts the bad value in place and returns whether the store took it, so a failed setup is
        // not mistaken for a refused list.
        std::function<bool(platform::SettingsStore&)> store;
    };
    const std::vector<Case> cases = {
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
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(c.store(*store)) << c.label;
        // Both getters are read before and after, because one case stores a string list and the
        // others a string. Reading only one of them could miss a change to the other kind.
        auto before = store->getString("iptv_profiles");
        auto beforeList = store->getStringList("iptv_profiles");
        // Stays false only if the list is refused before the callback runs. A callback may have
        // effects of its own, which could not be taken back after a late failure.
        bool changed = false;
        EXPECT_THROW(updateProfileList([&](auto&) { changed = true; }, *store),
                     ProfileListUnreadable)
            << c.label;
        EXPECT_THROW((void)readProfileList(*store), ProfileListUnreadable) << c.label;
        EXPECT_FALSE(changed) << c.label;
        EXPECT_EQ(store->getString("iptv_profiles"), before) << c.label;
        EXPECT_EQ(store->getStringList("iptv_profiles"), beforeList) << c.label;
    }
}

// An unreadable list may be replaced only while iptv_profiles_unreadable holds exactly the same
// text, for then nothing is lost by the write. A copy of some other broken list does not count, so
// the first attempt still throws.
TEST_F(ProfileListTest, AListKeptAsideByTheFirstScreenMayBeReplaced) {
    ASSERT_TRUE(store->setString("iptv_profiles", "[{\"name\":"));
    ASSERT_TRUE(store->setString("iptv_profiles_unreadable", "[{\"name\":\"other"));
    EXPECT_THROW(updateProfileList([](auto&) {}, *store), ProfileListUnreadable)
        << "a different kept-aside text does not cover this one";

    ASSERT_TRUE(store->setString("iptv_profiles_unreadable", "[{\"name\":"));
    // With the copy in place the change starts from an empty list, so New is the sole entry
    // afterwards. The copy itself stays where it is.
    updateProfileList([](auto& profiles) { profiles.push_back({{"name", "New"}}); }, *store);
    EXPECT_EQ(store->getString("iptv_profiles"), R"([{"name":"New"}])");
    EXPECT_EQ(store->getString("iptv_profiles_unreadable"), "[{\"name\":");
}

// The address comes back decoded, whether it was taken from active_profile_url or from the first
// record. Having no profile is an ordinary result and gives an empty string.
TEST_F(ProfileListTest, ARestoreOpensTheActiveProfileElseTheFirst) {
    const std::string a = core::_encodeUrl("http://a/list.m3u");
    const std::string b = core::_encodeUrl("xtream://http://b:::u:::p");
    struct Case {
        const char* label;
        std::optional<std::string> active;
        std::optional<std::string> profiles;
        std::string expected;
    };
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
        // The key is written only when the case has a value, which keeps "never stored" apart from
        // "stored as empty".
        if (c.active) {
            ASSERT_TRUE(store->setString("active_profile_url", *c.active));
        }
        if (c.profiles) {
            ASSERT_TRUE(store->setString("iptv_profiles", *c.profiles));
        }
        EXPECT_EQ(restoredProfileUrl(*store), c.expected) << c.label;
    }
    SetUp();
    // "{}" is valid JSON but no list. It has to throw, as an empty result would look just like a
    // user without profiles.
    ASSERT_TRUE(store->setString("iptv_profiles", "{}"));
    EXPECT_THROW((void)restoredProfileUrl(*store), ProfileListUnreadable);
}

}  // namespace
}  // namespace valdora::profiles
