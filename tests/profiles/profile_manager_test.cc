// The profile manager's rules without its widgets: where a dragged card lands, the edit dialog's
// save (the stored PIN hash kept), the panel account card, and the writes on a real store, which
// find their record by name and address in the list as stored at that moment.
#include "app/profiles/profile_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/app_notifiers.h"
#include "app/core/profile_appearance.h"
#include "app/core/stored_url.h"
#include "app/profiles/profile_list.h"
#include "platform/clock.h"
#include "tests/support/test_env.h"

namespace valdora::profiles {
namespace {

using core::ProfileRecord;
using namespace std::chrono_literals;

std::vector<std::string> names(const std::vector<ProfileRecord>& profiles) {
    std::vector<std::string> out;
    for (const ProfileRecord& p : profiles) {
        out.push_back(profileField(p, "name"));
    }
    return out;
}

TEST(ProfileManagerMoves, DropPositionsAndArrowsGiveTheseOrders) {
    struct Case {
        int from;
        int gap;  // drop position, 0 to count
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {0, 3, {"2", "3", "1"}},  // the first of three dropped after the last
        {0, 2, {"2", "1", "3"}}, {0, 1, {"1", "2", "3"}},  // dropped where it was
        {0, 0, {"1", "2", "3"}}, {2, 0, {"3", "1", "2"}},
        {2, 1, {"1", "3", "2"}}, {1, 3, {"1", "3", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.gap));
        std::vector<ProfileRecord> profiles = {{{"name", "1"}}, {{"name", "2"}}, {{"name", "3"}}};
        moveProfile(profiles, c.from, dragMoveDelta(c.from, c.gap));
        EXPECT_EQ(names(profiles), c.order);
    }
    std::vector<ProfileRecord> profiles = {{{"name", "1"}}, {{"name", "2"}}};
    EXPECT_FALSE(moveProfile(profiles, 0, -1)) << "the first card cannot move up";
    EXPECT_FALSE(moveProfile(profiles, 1, +1)) << "the last card cannot move down";
    EXPECT_TRUE(moveProfile(profiles, 0, +1));
    EXPECT_EQ(names(profiles), (std::vector<std::string>{"2", "1"}));
}

TEST(ProfileManagerEdit, SaveBuildsTheRecordInKeyOrderAndKeepsTheStoredPin) {
    const ProfileRecord stored = {{"name", "Ev"},
                                  {"url", "xtream://http://h:8080:::ali:::pw"},
                                  {"iconCode", std::to_string(core::kProfileIcons[3].codePoint)},
                                  {"color", core::kProfilePalette[2].hex()},
                                  {"pin", core::_hashPin("1234")},
                                  {"extra", "dropped"}};
    ProfileEdit start = editFromProfile(stored);
    EXPECT_TRUE(start.isXtream);
    EXPECT_EQ(start.server, "http://h:8080");
    EXPECT_EQ(start.username, "ali");
    EXPECT_EQ(start.iconIndex, 3);
    EXPECT_EQ(start.colorIndex, 2);
    EXPECT_TRUE(start.pinIsHashed);

    using Outcome = ProfileEditCheck::Outcome;
    struct Case {
        const char* what;
        std::function<void(ProfileEdit&)> change;
        Outcome outcome;
        std::string url;
        std::optional<std::string> pin;
    };
    const std::vector<Case> cases = {
        {"unchanged keeps the hash", [](ProfileEdit&) {}, Outcome::Ready,
         "xtream://http://h:8080:::ali:::pw", core::_hashPin("1234")},
        {"trimmed, trailing slashes gone",
         [](ProfileEdit& e) {
             e.name = "  Yeni ";
             e.server = " https://h:9/// ";
             e.username = " veli ";
             e.password = " şifre ";
         },
         Outcome::Ready, "xtream://https://h:9:::veli:::şifre", core::_hashPin("1234")},
        {"new PIN hashed",
         [](ProfileEdit& e) {
             e.pin = "9876";
             e.pinIsHashed = false;
         },
         Outcome::Ready, "xtream://http://h:8080:::ali:::pw", core::_hashPin("9876")},
        {"PIN removed",
         [](ProfileEdit& e) {
             e.pin.clear();
             e.pinIsHashed = false;
         },
         Outcome::Ready, "xtream://http://h:8080:::ali:::pw", std::nullopt},
        {"empty password", [](ProfileEdit& e) { e.password = "  "; }, Outcome::Incomplete, "",
         std::nullopt},
        {"empty name", [](ProfileEdit& e) { e.name = " "; }, Outcome::Incomplete, "", std::nullopt},
        {"server without scheme", [](ProfileEdit& e) { e.server = "h:8080"; },
         Outcome::InvalidServer, "", std::nullopt},
        {"ftp server", [](ProfileEdit& e) { e.server = "ftp://h"; }, Outcome::InvalidServer, "",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileEdit edit = start;
        c.change(edit);
        ProfileEditCheck check = checkProfileEdit(edit);
        EXPECT_EQ(check.outcome, c.outcome);
        if (c.outcome != Outcome::Ready) {
            continue;
        }
        std::vector<std::string> keys;
        for (const auto& [key, value] : check.record) {
            keys.push_back(key);
        }
        std::vector<std::string> expectedKeys = {"name", "url", "iconCode", "color"};
        if (c.pin) {
            expectedKeys.push_back("pin");
        }
        EXPECT_EQ(keys, expectedKeys);
        EXPECT_EQ(profileField(check.record, "url"), c.url);
        EXPECT_EQ(profileField(check.record, "iconCode"), stored.at("iconCode"));
        EXPECT_EQ(profileField(check.record, "color"), stored.at("color"));
        EXPECT_EQ(profileField(check.record, "pin"), c.pin.value_or(""));
    }

    // A playlist profile takes any non-empty address, also one without a scheme.
    ProfileEdit playlist = editFromProfile({{"name", "L"}, {"url", "http://h/list.m3u"}});
    EXPECT_FALSE(playlist.isXtream);
    playlist.url = "  h/list.m3u ";
    ProfileEditCheck check = checkProfileEdit(playlist);
    EXPECT_EQ(check.outcome, Outcome::Ready);
    EXPECT_EQ(profileField(check.record, "url"), "h/list.m3u");
    EXPECT_EQ(profileField(check.record, "pin"), "");
    playlist.url = " ";
    EXPECT_EQ(checkProfileEdit(playlist).outcome, Outcome::Incomplete);
}

TEST(ProfileManagerAccountCard, ShownForAnActivePanelAccountWithItsExpiryRules) {
    core::appLanguage().set("en");
    const auto now = platform::wallNow();
    auto in = [&](std::chrono::seconds offset) {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>((now + offset).time_since_epoch())
                .count());
    };
    const std::string panel = "xtream://http://h:::u:::p";
    const std::string getPhp = "http://h:8080/get.php?username=u&password=p&type=m3u";
    EXPECT_FALSE(xtreamAccountCard(std::nullopt, "2", "1", in(24h), now));
    EXPECT_FALSE(xtreamAccountCard(std::string("http://h/list.m3u"), "2", "1", in(24h), now));
    EXPECT_FALSE(xtreamAccountCard(panel, "", "1", in(24h), now));
    std::optional<XtreamAccountCard> viaPlaylist = xtreamAccountCard(getPhp, "2", "1", "", now);
    ASSERT_TRUE(viaPlaylist);
    EXPECT_EQ(viaPlaylist->connections, "Active / Max Connections: 1 / 2");
    EXPECT_FALSE(viaPlaylist->expiry);

    struct Case {
        std::string expDate;
        bool shown;
        bool warns;
    };
    const Case cases[] = {
        {"0", false, false},
        {"-5", false, false},
        {"soon", false, false},
        {in(3 * 24h + 23h), true, true},
        {in(2h), true, true},
        {in(-7 * 24h), true, true},
        {in(4 * 24h + 1h), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expDate);
        std::optional<XtreamAccountCard> card = xtreamAccountCard(panel, "2", "1", c.expDate, now);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->expiry.has_value(), c.shown);
        EXPECT_EQ(card->expiryWarns, c.warns);
    }
    // The date is the local calendar day (the tests run in Istanbul, UTC+3), DD.MM.YYYY: 22:30
    // UTC on 4 March is already 5 March there.
    std::optional<XtreamAccountCard> dated = xtreamAccountCard(panel, "2", "1", "1772663400", now);
    ASSERT_TRUE(dated && dated->expiry);
    EXPECT_EQ(*dated->expiry, "Expires: 05.03.2026");
}

class ProfileManagerStore : public ::testing::Test {
protected:
    void SetUp() override {
        store = platform::SettingsStore::open(testing::makeTempDir("manager") + "/settings.db");
        ASSERT_NE(store, nullptr);
    }
    void storeList(const std::vector<ProfileRecord>& plain) {
        std::vector<ProfileRecord> scrambled = plain;
        for (ProfileRecord& p : scrambled) {
            p["url"] = core::_encodeUrl(p["url"]);
        }
        ASSERT_TRUE(store->setString(core::kProfilesKey, profileListText(scrambled)));
    }
    std::vector<ProfileRecord> stored() { return plainProfiles(readProfileList(*store)); }
    void addElsewhere(const ProfileRecord& plain) {
        updateProfileList(
            [&](std::vector<ProfileRecord>& profiles) {
                ProfileRecord record = plain;
                record["url"] = core::_encodeUrl(record["url"]);
                profiles.push_back(std::move(record));
            },
            *store);
    }
    std::unique_ptr<platform::SettingsStore> store;
};

TEST_F(ProfileManagerStore, WritesKeepAProfileAddedSinceTheScreenReadTheList) {
    storeList({{{"name", "A"}, {"url", "http://a/1"}, {"color", "E53935"}},
               {{"name", "B"}, {"url", "http://b/1"}}});
    const std::vector<ProfileRecord> shown = stored();
    addElsewhere({{"name", "New"}, {"url", "http://new/1"}});

    std::optional<std::vector<ProfileRecord>> moved = storeMove(profileRefAt(shown, 0), +1, *store);
    ASSERT_TRUE(moved);
    EXPECT_EQ(names(*moved), (std::vector<std::string>{"B", "A", "New"}));
    EXPECT_EQ(stored(), *moved);
    EXPECT_EQ(profileField(stored()[1], "color"), "E53935") << "other keys kept";
    EXPECT_TRUE(readProfileList(*store)[1].at("url").starts_with("enc://"));

    // The screen still thinks B is at 1; the edit finds it by name and address at 0.
    ProfileRecord edited = {{"name", "B2"}, {"url", "http://b/2"}};
    std::optional<std::vector<ProfileRecord>> after =
        storeEdit(profileRefAt(shown, 1), edited, *store);
    ASSERT_TRUE(after);
    EXPECT_EQ(names(*after), (std::vector<std::string>{"B2", "A", "New"}));
    EXPECT_EQ(profileField((*after)[0], "url"), "http://b/2");

    // A record deleted elsewhere is not written at all.
    EXPECT_FALSE(storeDelete(profileRefAt(shown, 1), *store)) << "B is no longer stored";
    EXPECT_EQ(names(stored()), (std::vector<std::string>{"B2", "A", "New"}));
    std::optional<std::vector<ProfileRecord>> left = storeDelete(profileRefAt(shown, 0), *store);
    ASSERT_TRUE(left);
    EXPECT_EQ(names(*left), (std::vector<std::string>{"B2", "New"}));
}

TEST_F(ProfileManagerStore, EqualProfilesAreTakenInTheirOrder) {
    storeList({{{"name", "X"}, {"url", "http://x"}, {"color", "111111"}},
               {{"name", "X"}, {"url", "http://x"}, {"color", "222222"}}});
    std::optional<std::vector<ProfileRecord>> left = storeDelete(profileRefAt(stored(), 1), *store);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->size(), 1u);
    EXPECT_EQ(profileField((*left)[0], "color"), "111111");
}

TEST_F(ProfileManagerStore, DeletingTheActiveProfileNeverLeavesItActive) {
    struct Case {
        const char* what;
        int deleted;
        bool duplicateOfActive;
        bool activeKept;
    };
    const Case cases[] = {
        {"the active one", 0, false, false},
        {"another one", 1, false, true},
        {"the active one, its address stored twice", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ProfileRecord> list = {{{"name", "A"}, {"url", "http://a"}},
                                           {{"name", "B"}, {"url", "http://b"}}};
        if (c.duplicateOfActive) {
            list.push_back({{"name", "A again"}, {"url", "http://a"}});
        }
        storeList(list);
        ASSERT_TRUE(store->setString(core::kActiveProfileUrlKey, core::_encodeUrl("http://a")));
        ASSERT_TRUE(storeDelete(profileRefAt(stored(), c.deleted), *store));
        EXPECT_EQ(store->contains(core::kActiveProfileUrlKey), c.activeKept);
    }
    storeList({{{"name", "A"}, {"url", "http://a"}}});
    ASSERT_TRUE(store->setString(core::kActiveProfileUrlKey, core::_encodeUrl("http://other")));
    ASSERT_TRUE(storeDelete(profileRefAt(stored(), 0), *store));
    EXPECT_FALSE(store->contains(core::kActiveProfileUrlKey)) << "the last profile gone";
    EXPECT_EQ(store->getString(core::kProfilesKey), "[]");
}

TEST_F(ProfileManagerStore, AnUnreadableListIsNeverWrittenOver) {
    ASSERT_TRUE(store->setString(core::kProfilesKey, "{broken"));
    const ProfileRef ref{"A", "http://a", 0};
    EXPECT_THROW((void)storeMove(ref, 1, *store), ProfileListUnreadable);
    EXPECT_THROW((void)storeDelete(ref, *store), ProfileListUnreadable);
    EXPECT_EQ(store->getString(core::kProfilesKey), "{broken");
}

}  // namespace
}  // namespace valdora::profiles
