// Storing a profile from the phone: appended to the list and made active together. A write that
// stops half way (a trigger refuses the second key here, as a kill or a full disk would stop it)
// leaves neither, never a new profile that is not the active one.
#include "app/quicksetup/qr_setup_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "app/base/stored_url.h"
#include "app/core/active_profile.h"
#include "app/core/profile_list.h"
#include "tests/support/test_env.h"

namespace valdora::quicksetup {
namespace {

TEST(QrSetupStore, TheProfileAndTheActiveProfileAreWrittenTogether) {
    const std::string path = testing::makeTempDir("store") + "/settings.db";
    auto store = platform::SettingsStore::open(path);
    const std::string before = R"([{"name":"Old","url":"enc://b2xk"}])";
    ASSERT_TRUE(store->setString(core::kProfilesKey, before));

    storeReceivedProfile({"Phone", "http://h/a.m3u"}, *store);
    const std::string scrambled = base::_encodeUrl("http://h/a.m3u");
    std::vector<core::ProfileRecord> stored = core::readProfileList(*store);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1], (core::ProfileRecord{{"name", "Phone"}, {"url", scrambled}}));
    EXPECT_EQ(store->getString(core::kActiveProfileUrlKey), scrambled);

    ASSERT_TRUE(store->setString(core::kProfilesKey, before));
    ASSERT_TRUE(store->remove(core::kActiveProfileUrlKey));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TRIGGER refuse_active BEFORE INSERT ON settings"
                           " WHEN NEW.key = 'active_profile_url'"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_THROW(storeReceivedProfile({"Phone", "http://h/a.m3u"}, *store),
                 core::ProfileListNotSaved);
    EXPECT_EQ(store->getString(core::kProfilesKey), before) << "the new profile was rolled back";
    EXPECT_FALSE(store->contains(core::kActiveProfileUrlKey));
}

}  // namespace
}  // namespace valdora::quicksetup
