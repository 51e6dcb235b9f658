// Display order of the categories (stored order, hidden set) and which stored keys are read.
#include "app/catalogue/category_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "tests/support/test_env.h"

namespace valdora::catalogue {
namespace {

using Names = std::vector<std::string>;

TEST(CategoryOrder, DisplayOrder) {
    struct Case {
        const char* what;
        Names names;
        Names order;
        Names hidden;
        Names expected;
    };
    // In the first case X is stored but is not among the names, so it is dropped. C is hidden, and
    // D has no stored place and follows the stored names, which gives B, A, D.
    const Case cases[] = {
        {"stored order first, missing and hidden skipped",
         {"A", "B", "C", "D"},
         {"B", "X", "A"},
         {"C"},
         {"B", "A", "D"}},
        {"nothing stored keeps grouping order", {"A", "B"}, {}, {}, {"A", "B"}},
        {"all hidden", {"A", "B"}, {"B"}, {"A", "B"}, {}},
        {"repeated stored name taken once", {"A", "B"}, {"B", "B", "A"}, {}, {"B", "A"}},
        {"hidden name in the order stays out", {"A", "B", "C"}, {"C", "A"}, {"C"}, {"A", "B"}},
    };
    for (const auto& c : cases) {
        // The braces fill the hidden list first and the order second. Both are string lists, so
        // swapping them would still compile and would change the results.
        EXPECT_EQ(displayOrder(c.names, {c.hidden, c.order}), c.expected) << c.what;
    }
}

class StoredPrefs : public ::testing::Test {
protected:
    // GoogleTest runs this before each test of the fixture and points the settings at a store in a
    // temporary directory, so keys set by one test do not reach the next.
    void SetUp() override {
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("prefs") + "/settings.db"));
    }
    platform::SettingsStore& store() { return platform::settings(); }
};

TEST_F(StoredPrefs, SuffixIsTheProfileUrlHash) {
    EXPECT_EQ(categoryKeySuffix(std::nullopt), "");
    // channel_cache_test.cc expects the same number in the cache file name for this URL, so a
    // change to the hash has to account for both.
    EXPECT_EQ(categoryKeySuffix("abc"), "_756227931");
    EXPECT_EQ(hiddenCategoriesKey("Movie", "_756227931"), "hidden_categories_Movie_756227931");
    EXPECT_EQ(categoryOrderKey("Live", ""), "category_order_Live");
}

TEST_F(StoredPrefs, UnsuffixedPairOnlyWhenBothProfileListsAreAbsent) {
    store().setStringList("hidden_categories_Movie", {"old-hidden"});
    store().setStringList("category_order_Movie", {"old-order"});

    auto prefs = readCategoryPrefs(store(), "Movie", "_1");
    EXPECT_EQ(prefs.hidden, Names{"old-hidden"});
    EXPECT_EQ(prefs.order, Names{"old-order"});

    // Storing just the order is enough to cut off the fallback: the hidden list for "_1" is still
    // absent, yet it reads as empty instead of as "old-hidden".
    store().setStringList("category_order_Movie_1", {"new-order"});
    prefs = readCategoryPrefs(store(), "Movie", "_1");
    EXPECT_TRUE(prefs.hidden.empty()) << "one profile list present: the unsuffixed ones are unread";
    EXPECT_EQ(prefs.order, Names{"new-order"});

    prefs = readCategoryPrefs(store(), "Movie", "");
    EXPECT_EQ(prefs.hidden, Names{"old-hidden"}) << "without a profile the bare keys are read";

    prefs = readCategoryPrefs(store(), "Series", "_1");
    EXPECT_TRUE(prefs.hidden.empty());
    EXPECT_TRUE(prefs.order.empty());
}

}  // namespace
}  // namespace valdora::catalogue
