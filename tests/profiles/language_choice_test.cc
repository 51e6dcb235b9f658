/*
 * Checks what choosing a language does to the settings store and to the shared language value. A
 * choice is stored under app_lang and passed to appLanguage() in every case, while the TMDB caches
 * are dropped only if the stored language differs from the chosen one. The two helpers fill and
 * count those caches around the call.
 */
#include "app/profiles/language_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/base/app_notifiers.h"
#include "platform/settings_store.h"
#include "tests/support/test_env.h"

namespace valdora::profiles {
namespace {

void fillTmdbCaches(platform::SettingsStore& store) {
    for (std::string_view key : kTmdbCacheKeys) {
        store.setString(key, "{}");
    }
}

// Counts the keys that remain, so a partial removal shows as a number between none and three.
int tmdbCachesLeft(const platform::SettingsStore& store) {
    int left = 0;
    for (std::string_view key : kTmdbCacheKeys) {
        left += store.contains(key) ? 1 : 0;
    }
    return left;
}

TEST(LanguageChoice, CachesGoOnlyWhenTheLanguageChanges) {
    struct Case {
        std::optional<std::string> stored;  // none: "app_lang" absent
        std::string chosen;
        int cachesLeft;
    };
    // The third row is the subtle one: with nothing stored, choosing "tr" is no change, so the
    // three caches stay although app_lang is written for the first time.
    const Case cases[] = {
        {"de", "en", 0},
        {std::nullopt, "en", 0},  // absent counts as "tr"
        {std::nullopt, "tr", 3},
        {"fr", "fr", 3},
    };
    for (const Case& c : cases) {
        auto store = platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db");
        if (c.stored) {
            store->setString("app_lang", *c.stored);
        }
        fillTmdbCaches(*store);
        // An unrelated key that must survive the removal of the caches.
        store->setString("iptv_favorites", "[]");
        // No row chooses "ru", so the shared value must be set by the call itself, even where the
        // stored language stays the same.
        base::appLanguage().set("ru");

        ASSERT_TRUE(chooseLanguage(*store, c.chosen));
        const std::string label = c.stored.value_or("(absent)") + " -> " + c.chosen;
        EXPECT_EQ(store->getString("app_lang"), c.chosen) << label;
        EXPECT_EQ(base::appLanguage().value(), c.chosen) << label;
        EXPECT_EQ(tmdbCachesLeft(*store), c.cachesLeft) << label;
        EXPECT_EQ(store->getString("iptv_favorites"), "[]") << label;
    }
}

TEST(LanguageChoice, StoredLanguageDefaultsToTurkish) {
    auto store = platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db");
    EXPECT_EQ(storedLanguage(*store), "tr");
    store->setString("app_lang", "pt");
    EXPECT_EQ(storedLanguage(*store), "pt");
}

}  // namespace
}  // namespace valdora::profiles
