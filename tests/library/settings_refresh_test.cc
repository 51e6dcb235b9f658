/*
 * Checks what refreshing the channel list deletes and what it leaves, and from which height the
 * settings layout stops being compact. The refresh works on two places, the documents folder and
 * the settings store, so the first test seeds both and then looks at both.
 */
#include "app/library/settings_refresh.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/settings_store.h"
#include "tests/support/test_env.h"

namespace valdora::library {
namespace {

TEST(SettingsRefresh, DropsEveryChannelCacheAndTheSeriesEpisodesOnly) {
    auto store = platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db");
    store->setString(kSeriesEpisodeCacheKey, R"({"12":[]})");
    store->setString("iptv_profiles", "[]");
    store->setString("tmdb_poster_cache", "{}");

    const std::string docs = platform::folders::documentsDir();
    ASSERT_TRUE(platform::files::ensureDir(docs));
    // Every file named like a cache goes, whatever follows the prefix; other names and a folder
    // of a cache's name stay.
    for (const char* name :
         {"channel_cache_1.json", "channel_cache_756227931.json", "channel_cache_.json",
          "channel_cache_x.json", "notes.json", "my_channel_cache_5.json"}) {
        testing::writeAll(docs + "/" + name, "{}");
    }
    ::mkdir((docs + "/channel_cache_8.json").c_str(), 0700);

    // The seeded files and keys must be in place before this call, since a task may do work before
    // the loop runs.
    platform::Task<void> refresh = refreshChannelList(*store);
    ASSERT_TRUE(platform::runUntilDone(refresh));

    std::vector<std::string> names = platform::files::listDir(docs);
    // Sorted so that the comparison does not depend on the order in which the folder is listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"channel_cache_8.json", "my_channel_cache_5.json",
                                               "notes.json"}));
    // The key itself must be gone, not merely hold an empty value.
    EXPECT_FALSE(store->contains(kSeriesEpisodeCacheKey));
    EXPECT_EQ(store->getString("iptv_profiles"), "[]");
    EXPECT_EQ(store->getString("tmdb_poster_cache"), "{}");
}

TEST(SettingsRefresh, FinishesWithoutADocumentsFolder) {
    auto store = platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db");
    const std::string docs = platform::folders::documentsDir();
    std::vector<std::string> before = platform::files::listDir(docs);
    // rmdir refuses a folder that still has entries, so the files go first.
    for (const std::string& name : before) {
        platform::files::removeFile(docs + "/" + name);
    }
    ::rmdir(docs.c_str());
    platform::Task<void> refresh = refreshChannelList(*store);
    // A missing folder means there is nothing to delete: the refresh must still run to its end.
    EXPECT_TRUE(platform::runUntilDone(refresh));
}

// The limit is exclusive and compared without rounding, so 649.5 is compact and 650 is not. NaN
// counts as not compact, as "height < 650" gives; writing the test as "!(height >= 650)" would
// turn that case around.
TEST(SettingsLayout, CompactBelowSixHundredFiftyPixels) {
    struct Case {
        double height;
        bool compact;
    };
    const Case cases[] = {{649, true},
                          {649.5, true},
                          {650, false},
                          {1080, false},
                          {0, true},
                          {std::numeric_limits<double>::quiet_NaN(), false},
                          {std::numeric_limits<double>::infinity(), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(isCompactSettingsLayout(c.height), c.compact) << c.height;
    }
}

}  // namespace
}  // namespace valdora::library
