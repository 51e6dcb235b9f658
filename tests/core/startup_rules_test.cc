// Start-up decisions: poster-grid columns, the interface language and the key-repeat filter.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/base/app_notifiers.h"
#include "app/core/startup_rules.h"
#include "platform/settings_store.h"
#include "tests/support/test_env.h"

namespace valdora::core {
namespace {

// Checks the start-up decisions both as plain functions and through a settings store. Tests that
// need stored values open a store in a new temporary directory, put in the setting, call the
// loader or the language rule and read the result back. The notifiers are shared by the whole
// process, so a test that reads one first sets it to a value the rule would not produce.
std::unique_ptr<platform::SettingsStore> freshStore() {
    return platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db");
}

// 4294967299 is 2^32 + 3: cut down to 32 bits it would become 3 and pass, so the range has to be
// checked on the full 64-bit value.
TEST(GridColumns, OnlyTwoToFourAreKept) {
    struct Case {
        std::optional<std::int64_t> stored;
        int expected;
    } cases[] = {{std::nullopt, 0}, {0, 0},           {1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 0},
                 {-3, 0},           {4294967299LL, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(gridColumnsFromSetting(c.stored), c.expected) << c.stored.value_or(-999);
    }
}

TEST(GridColumns, LoadedFromTheProcessStore) {
    struct Case {
        std::optional<std::int64_t> stored;
        int expected;
    } cases[] = {{3, 3}, {5, 0}, {std::nullopt, 0}, {2, 2}};
    for (const auto& c : cases) {
        // A new process-wide store for each case keeps earlier values out: the nullopt case would
        // otherwise still find the 5 stored before it.
        platform::useSettingsStore(freshStore());
        if (c.stored) {
            ASSERT_TRUE(platform::settings().setInt(kVodGridColumnsKey, *c.stored));
        }
        // -1 is outside the possible results 0, 2, 3 and 4, so a 0 afterwards shows that the load
        // wrote it.
        base::vodGridColumns().set(-1);
        loadVodGridColumns();
        EXPECT_EQ(base::vodGridColumns().value(), c.expected) << c.stored.value_or(-999);
    }
}

// The text "3" would be a valid count if it were converted, so the 0 shows that text is not
// parsed.
TEST(GridColumns, AValueOfAnotherTypeCountsAsAutomatic) {
    platform::useSettingsStore(freshStore());
    ASSERT_TRUE(platform::settings().setString(kVodGridColumnsKey, "3"));
    base::vodGridColumns().set(-1);
    loadVodGridColumns();
    EXPECT_EQ(base::vodGridColumns().value(), 0);
}

TEST(SystemLanguage, OnlyTheSevenInterfaceLanguagesCount) {
    struct Case {
        const char* locale;
        std::optional<std::string> expected;
    } cases[] = {
        {"de_DE.UTF-8", "de"},
        {"tr_TR.UTF-8", "tr"},
        {"pt_BR", "pt"},
        {"ru_RU.KOI8-R", "ru"},
        {"FR_fr", "fr"},
        {"es", "es"},
        {"en-US", "en"},
        {"it_IT.UTF-8", std::nullopt},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt},
        {"", std::nullopt},
        {"sr_RS@latin", std::nullopt},
    };
    // Letter case does not matter, and both "_" and "-" end the language part: "FR_fr" gives "fr"
    // and "en-US" gives "en".
    for (const auto& c : cases) {
        EXPECT_EQ(languageFromLocaleName(c.locale), c.expected) << c.locale;
    }
}

TEST(InterfaceLanguage, StoredThenSystemThenTurkishAndWrittenOnlyWhenAbsent) {
    struct Case {
        std::optional<std::string> stored;
        std::optional<std::string> system;
        std::string chosen;
    } cases[] = {
        {std::nullopt, "de", "de"},          // first start on a German system
        {"de", "fr", "de"},                  // a later start on a French system stays German
        {std::nullopt, std::nullopt, "tr"},  // Italian or unreadable locale
        {"en", std::nullopt, "en"},
        {"xx", "de", "xx"},  // an unknown stored code is kept
        {"", "de", ""},      // a stored empty text is a stored value too
    };
    for (const auto& c : cases) {
        auto store = freshStore();
        if (c.stored) {
            ASSERT_TRUE(store->setString(kAppLangKey, *c.stored));
        }
        base::appLanguage().set("unset");
        EXPECT_EQ(settleInterfaceLanguage(*store, c.system), c.chosen);
        EXPECT_EQ(base::appLanguage().value(), c.chosen);
        // The choice is written back even when it is the fallback: with nothing stored and no
        // system language, "tr" is stored, and the call with "ru" below still answers "tr".
        EXPECT_EQ(store->getString(kAppLangKey), c.chosen);
        // Fixed from now on: the next start follows no other system language.
        EXPECT_EQ(settleInterfaceLanguage(*store, "ru"), c.chosen);
    }
}

TEST(InterfaceLanguage, AStoredValueIsNotWrittenAgain) {
    auto store = freshStore();
    ASSERT_TRUE(store->setString(kAppLangKey, "en"));
    ASSERT_TRUE(store->setString("later_key", "x"));
    settleInterfaceLanguage(*store, "de");
    // A rewrite of "app_lang" would leave it where it was; a remove-and-add would move it.
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"app_lang", "later_key"}));
    EXPECT_EQ(store->getString(kAppLangKey), "en");
}

TEST(KeyRepeatFilter, AHeldKeyIsOneDownThenRepeatsUntilReleased) {
    KeyRepeatFilter filter;
    constexpr unsigned f11 = 95, other = 38;
    EXPECT_EQ(filter.press(f11), KeyPhase::Down);
    EXPECT_EQ(filter.press(f11), KeyPhase::Repeat);
    EXPECT_EQ(filter.press(other), KeyPhase::Down);
    EXPECT_EQ(filter.press(f11), KeyPhase::Repeat);
    EXPECT_EQ(filter.release(f11), KeyPhase::Up);
    EXPECT_EQ(filter.press(f11), KeyPhase::Down);
    // Releasing f11 ends only its own hold; the other key, pressed once and not released, still
    // counts as held.
    EXPECT_EQ(filter.press(other), KeyPhase::Repeat);
}

TEST(KeyRepeatFilter, AResetAfterLosingTheKeyboardMakesTheNextPressADown) {
    KeyRepeatFilter filter;
    EXPECT_EQ(filter.press(95), KeyPhase::Down);
    // No release comes before the second press; the reset alone makes 95 count as up again.
    filter.reset();
    EXPECT_EQ(filter.press(95), KeyPhase::Down);
}

}  // namespace
}  // namespace valdora::core
