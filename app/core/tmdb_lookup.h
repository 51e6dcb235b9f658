// TMDB (web API v3) lookups of artwork and summaries: the settings that configure them, the
// search text made from a title, the request addresses and the reading of the answers. Pure
// functions but for the settings read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace valdora::core {

// The API key (empty: the lookups are off), the API endpoint and the image endpoint. The key is
// never logged and is not part of a backup.
inline constexpr std::string_view kTmdbApiKeyKey = "tmdb_api_key";
inline constexpr std::string_view kTmdbApiEndpointKey = "tmdb_api_endpoint";
inline constexpr std::string_view kTmdbImageEndpointKey = "tmdb_image_endpoint";
inline constexpr std::string_view kDefaultTmdbApiEndpoint = "https://api.themoviedb.org";
inline constexpr std::string_view kDefaultTmdbImageEndpoint = "https://image.tmdb.org";

// "Looked up, nothing to show" in the poster and backdrop caches.
inline constexpr std::string_view kTmdbNone = "__none__";

enum class TmdbKind { Movie, Tv };

struct TmdbConfig {
    std::string apiKey;
    std::string apiEndpoint;    // without a trailing "/"
    std::string imageEndpoint;  // without a trailing "/"

    [[nodiscard]] bool enabled() const { return !apiKey.empty(); }
};

// The stored configuration; missing values take their defaults (an empty key).
[[nodiscard]] TmdbConfig readTmdbConfig(const platform::SettingsStore& store);

// How a user supplies the three values: environment variables read at start. A variable that is
// set, even to the empty text, replaces its stored value (an empty key switches the lookups off);
// one that is not set leaves it.
inline constexpr const char* kTmdbApiKeyVariable = "VALDORA_TMDB_API_KEY";
inline constexpr const char* kTmdbApiEndpointVariable = "VALDORA_TMDB_API_ENDPOINT";
inline constexpr const char* kTmdbImageEndpointVariable = "VALDORA_TMDB_IMAGE_ENDPOINT";

// Looks a variable up: its value, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Stores the values of the variables that are set. Main loop only.
void applyTmdbEnvironment(platform::SettingsStore& store, const EnvironmentLookup& lookup);

// "movie|" + title or "tv|" + title, the title unchanged.
[[nodiscard]] std::string artworkKey(TmdbKind kind, std::string_view title);

// The search text: a leading language tag such as "(EN) " and a trailing release tag such as
// " - HDCAM" removed, then the title junk; the title itself when nothing is left.
[[nodiscard]] std::string tmdbSearchText(std::string_view title);
// The language sent: the interface language, "pt" as "pt-BR".
[[nodiscard]] std::string tmdbLanguage(std::string_view appLanguage);

[[nodiscard]] std::string tmdbSearchUrl(const TmdbConfig& config, TmdbKind kind,
                                        std::string_view title, std::string_view language);
// The details request for the English summary.
[[nodiscard]] std::string tmdbDetailsUrl(const TmdbConfig& config, TmdbKind kind,
                                         std::string_view id);

// What a search answered with status 200.
struct TmdbSearchResult {
    enum class Outcome {
        // A first result was read.
        Found,
        // The answer holds no result: the lookup is final, with nothing to show.
        NoResult,
        // Not JSON, "results" not a list, a first result that is not an object: nothing counts.
        Broken,
    };
    Outcome outcome = Outcome::Broken;
    // Image paths ("/abc.jpg"), empty when absent, null or not a plain path.
    std::string posterPath;
    std::string backdropPath;
    std::string overview;
    // A JSON integer or a text of digits; empty otherwise.
    std::string id;
};

[[nodiscard]] TmdbSearchResult parseTmdbSearch(std::string_view body);
// The "overview" of a details answer; none when the body is not an object or has none.
[[nodiscard]] std::optional<std::string> parseTmdbDetailsOverview(std::string_view body);

// image endpoint + "/t/p/" + size + path.
[[nodiscard]] std::string tmdbImageUrl(const TmdbConfig& config, std::string_view size,
                                       std::string_view path);

}  // namespace valdora::core
