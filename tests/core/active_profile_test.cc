// Active profile look-up from the stored profile list.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/base/stored_url.h"
#include "app/core/active_profile.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::core {
namespace {

// Gives each test a store of its own, which the tests fill with the profile list and the active
// address.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
    }
    platform::SettingsStore& store() { return platform::settings(); }

    // Waits for the look-up to finish, then returns its result or lets its exception out, which
    // the error test below relies on.
    template <typename T>
    T run(platform::Task<T> task) {
        EXPECT_TRUE(platform::runUntilDone(task, 30000));
        return task.result();
    }
};

class ActiveProfileTest : public StoreTest {};

// The active profile is the second in the list, so returning the first would fail. Its address is
// stored encoded in both keys and must come back decoded.
TEST_F(ActiveProfileTest, FindsTheStoredProfileOfTheActiveAddress) {
    const std::string first = "http://a.example/list.m3u";
    const std::string second = "xtream://http://b.example:8080:::ali:::gizli";
    ASSERT_TRUE(store().setString("iptv_profiles",
                                  R"([{"name":"A","url":")" + base::_encodeUrl(first) +
                                      R"("},{"name":"B","url":")" + base::_encodeUrl(second) +
                                      R"(","iconCode":"59530","color":"FFB300","pin":"ab"}])"));
    ASSERT_TRUE(store().setString("active_profile_url", base::_encodeUrl(second)));

    auto profile = run(_getActiveProfile());
    ASSERT_TRUE(profile.has_value());
    // Copied into a vector of pairs so that the order of the fields is compared as well as their
    // values. It must match the order in the stored JSON.
    std::vector<std::pair<std::string, std::string>> fields(profile->begin(), profile->end());
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{{"name", "B"},
                                                                        {"url", second},
                                                                        {"iconCode", "59530"},
                                                                        {"color", "FFB300"},
                                                                        {"pin", "ab"}}));
}

// The steps build on one store, each adding or replacing a key, so their order matters. The last
// one succeeds with the same list, which shows that the earlier misses came from the active
// address and not from the list.
TEST_F(ActiveProfileTest, GivesNothingWithoutAMatch) {
    EXPECT_FALSE(run(_getActiveProfile()).has_value());  // nothing stored

    ASSERT_TRUE(store().setString("iptv_profiles", R"([{"name":"A","url":"http://a/x.m3u"}])"));
    EXPECT_FALSE(run(_getActiveProfile()).has_value());  // no active address

    ASSERT_TRUE(store().setString("active_profile_url", ""));
    EXPECT_FALSE(run(_getActiveProfile()).has_value());  // empty active address

    ASSERT_TRUE(store().setString("active_profile_url", base::_encodeUrl("http://other/x.m3u")));
    EXPECT_FALSE(run(_getActiveProfile()).has_value());  // no first-profile fallback

    ASSERT_TRUE(store().setString("active_profile_url", "http://a/x.m3u"));
    EXPECT_TRUE(run(_getActiveProfile()).has_value());  // plain values are read as they are
}

// An unreadable list must end in an exception, unlike a missing match, which gives an empty
// result.
TEST_F(ActiveProfileTest, UnreadableProfileListIsAnError) {
    ASSERT_TRUE(store().setString("active_profile_url", base::_encodeUrl("http://a/x.m3u")));
    // In turn: no JSON at all, an object in place of the array, an element that is not an object,
    // and a field that is a number. The last profile has the active address, yet its iconCode must
    // be text, as in "59530", for the list to be accepted.
    const char* lists[] = {"not json", R"({"name":"A"})", R"(["http://a/x.m3u"])",
                           R"([{"name":"A","url":"http://a/x.m3u","iconCode":59530}])"};
    for (const char* list : lists) {
        ASSERT_TRUE(store().setString("iptv_profiles", list));
        EXPECT_THROW(run(_getActiveProfile()), std::runtime_error) << list;
    }
}

}  // namespace
}  // namespace valdora::core
