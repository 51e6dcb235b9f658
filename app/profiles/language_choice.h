// The interface languages offered to the user and the effects of choosing one.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace valdora::profiles {

struct LanguageEntry {
    std::string_view code;
    std::string_view name;  // as shown in every interface language
};

inline constexpr std::array<LanguageEntry, 7> kLanguageEntries = {{
    {"de", "Deutsch"},
    {"en", "English"},
    {"es", "Español"},
    {"fr", "Français"},
    {"pt", "Português"},
    {"tr", "Türkçe"},
    {"ru", "Русский"},
}};

// The movie-database lookups cached in the previous language; a language change drops them.
inline constexpr std::array<std::string_view, 3> kTmdbCacheKeys = {
    "tmdb_overview_cache", "tmdb_backdrop_cache", "tmdb_poster_cache"};

// The stored "app_lang", "tr" when absent.
[[nodiscard]] std::string storedLanguage(const platform::SettingsStore& store);

// Stores `code` under "app_lang", makes it the interface language and, when the stored language
// was another one, removes the movie-database caches. False when the write failed: nothing else
// changes then. Main loop only (it sets appLanguage).
[[nodiscard]] bool chooseLanguage(platform::SettingsStore& store, std::string_view code);

}  // namespace valdora::profiles
