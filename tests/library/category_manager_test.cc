/*
 * Covers how categories are ordered, hidden, moved and given another type, and under which
 * settings keys this is stored. The tests load an arrangement from the store, change its lists in
 * memory and save it back, then look at the keys themselves. Keys for a profile end in a number
 * derived from it, 756227931 for "abc", while keys without a suffix serve as the older form. The
 * fixture gives each test an empty settings store of its own.
 */
#include "app/library/category_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "platform/settings_store.h"
#include "tests/support/test_env.h"

namespace valdora::library {
namespace {

using List = std::vector<std::string>;

class CategoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Replaces the process-wide store, so code that reaches for platform::settings() by itself
        // sees the same data as the test.
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
    }
    // Looks the store up on each call, because SetUp may have put another one in place since the
    // last.
    platform::SettingsStore& store() { return platform::settings(); }
    const List categories{"News", "Sport", "Kids"};
};

TEST_F(CategoryManagerTest, StoredOrderFirstThenTheRestAndStaleNamesDropped) {
    EXPECT_EQ(mergeCategoryOrder({}, categories), categories);
    // The repeated "Kids" counts once, at its first place, "Gone" is dropped as it is no longer a
    // category, and "Sport", absent from the stored order, goes to the end.
    EXPECT_EQ(mergeCategoryOrder({"Kids", "Gone", "Kids", "News"}, categories),
              (List{"Kids", "News", "Sport"}));
}

// The unsuffixed pair is read only when neither suffixed key exists; one suffixed list is enough
// to shut out both older ones. Without a profile, or with an empty one, the unsuffixed keys are
// used directly. Unlike the order, the hidden list keeps names that match no category, such as
// "Old".
TEST_F(CategoryManagerTest, KeysCarryTheProfileHashAndTheLegacyPairIsOnlyAFallback) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, List>> stored;
        std::optional<std::string> profile;
        List ordered;
        List hidden;
    };
    const std::vector<Case> cases = {
        {"nothing stored", {}, "abc", categories, {}},
        {"the suffixed lists",
         {{"category_order_Movie_756227931", {"Sport"}},
          {"hidden_categories_Movie_756227931", {"Kids", "Old"}},
          {"category_order_Movie", {"Kids"}}},
         "abc",
         {"Sport", "News", "Kids"},
         {"Kids", "Old"}},
        {"only the unsuffixed pair",
         {{"category_order_Movie", {"Kids"}}, {"hidden_categories_Movie", {"News"}}},
         "abc",
         {"Kids", "News", "Sport"},
         {"News"}},
        {"only the suffixed hidden list: the legacy order is not read",
         {{"hidden_categories_Movie_756227931", {"News"}}, {"category_order_Movie", {"Kids"}}},
         "abc",
         categories,
         {"News"}},
        {"no profile",
         {{"category_order_Movie", {"Sport"}}},
         std::nullopt,
         {"Sport", "News", "Kids"},
         {}},
        {"an empty profile address",
         {{"category_order_Movie", {"Sport"}}},
         "",
         {"Sport", "News", "Kids"},
         {}},
    };
    for (const Case& c : cases) {
        // Starts each case on an empty store; otherwise lists left by the case before would decide
        // the result.
        SetUp();
        for (const auto& [key, value] : c.stored) {
            store().setStringList(key, value);
        }
        CategoryArrangement arrangement =
            loadCategoryArrangement(store(), "Movie", categories, c.profile);
        EXPECT_EQ(arrangement.ordered, c.ordered) << c.what;
        EXPECT_EQ(arrangement.hidden, c.hidden) << c.what;
    }
}

TEST_F(CategoryManagerTest, SavingWritesTheSuffixedKeysAndLeavesTheLegacyOnes) {
    store().setStringList("category_order_Live", {"Kids"});
    // No suffixed key exists yet, so the order comes from the older key: Kids first, then News and
    // Sport.
    CategoryArrangement arrangement = loadCategoryArrangement(store(), "Live", categories, "abc");
    setCategoryVisible(arrangement.hidden, "Sport", false);
    setCategoryVisible(arrangement.hidden, "News", false);
    setCategoryVisible(arrangement.hidden, "Sport", true);
    saveCategoryArrangement(store(), "Live", "abc", arrangement);
    // The complete merged order is saved, not just the one name that was stored before.
    EXPECT_EQ(store().getStringList("category_order_Live_756227931"),
              (List{"Kids", "News", "Sport"}));
    EXPECT_EQ(store().getStringList("hidden_categories_Live_756227931"), List{"News"});
    EXPECT_EQ(store().getStringList("category_order_Live"), List{"Kids"});
    EXPECT_FALSE(store().contains("hidden_categories_Live"));
}

TEST_F(CategoryManagerTest, MovesFollowTheListsIndexRule) {
    struct Case {
        std::size_t from, to;
        List expected;
    };
    // `to` is a position in the list before the item is taken out, so a move down lands one lower:
    // 0 to 3 ends at index 2, and 0 to 1 changes nothing. A move up, such as 2 to 0, needs no
    // correction.
    const Case cases[] = {
        {0, 3, {"Sport", "Kids", "News"}},  // the first of three below the last
        {2, 0, {"Kids", "News", "Sport"}},
        {1, 1, {"News", "Sport", "Kids"}},
        {0, 1, {"News", "Sport", "Kids"}},
    };
    for (const Case& c : cases) {
        List ordered = categories;
        moveCategory(ordered, c.from, c.to);
        EXPECT_EQ(ordered, c.expected) << c.from << " -> " << c.to;
    }
}

TEST_F(CategoryManagerTest, OverridesAreSetReplacedAndRemovedByAuto) {
    // Labels depend on the app language, so it is set before "Movies" is expected.
    base::appLanguage().set("en");
    catalogue::CategoryTypeOverrides overrides;
    setTypeOverride(overrides, "Films", "Series");
    setTypeOverride(overrides, "News", "Movie");
    setTypeOverride(overrides, "Films", "Live");
    EXPECT_EQ(typeOverrideOf(overrides, "Films"), "Live");
    EXPECT_EQ(_typeLabel(*typeOverrideOf(overrides, "News")), "Movies");
    // "auto" is not stored as a type; it erases the entry, which is why the map ends up empty.
    setTypeOverride(overrides, "Films", "auto");
    setTypeOverride(overrides, "News", "auto");
    EXPECT_TRUE(overrides.empty());
    catalogue::_saveCategoryTypeOverrides(std::string("abc"), overrides);
    // An empty map is written as an empty object, so the key stays present.
    EXPECT_EQ(store().getString("category_type_override_756227931"), "{}");
    // A type without a label of its own is shown as it stands.
    EXPECT_EQ(_typeLabel("Other"), "Other");
}

}  // namespace
}  // namespace valdora::library
