/*
 * Builds the addresses for searches, details and images and reads the JSON answers; it sends no
 * request itself. applyTmdbEnvironment copies environment values into the store, so it has to run
 * before readTmdbConfig for them to count. A search address carries the cleaned title, and
 * parseTmdbSearch takes the first result, whose id fits tmdbDetailsUrl and whose image paths fit
 * tmdbImageUrl.
 */
#include "app/core/tmdb_lookup.h"

#include <re2/re2.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "app/catalogue/grouping.h"
#include "app/catalogue/xtream_api.h"
#include "platform/json_text.h"

namespace valdora::core {

namespace {

using Json = nlohmann::ordered_json;

// All slashes at the end go, because the paths joined on later begin with one.
std::string withoutTrailingSlash(std::string text) {
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// The fallback applies only when the store gives no value; an empty text it returns is kept.
std::string storedOr(const platform::SettingsStore& store, std::string_view key,
                     std::string_view fallback) {
    return store.getString(key).value_or(std::string(fallback));
}

const RE2& leadingLanguageTag() {
    // Matches capitals only, at the very start: "(DE) Dark" becomes "Dark", and "(PT-B) Dark" does
    // too.
    static const RE2 pattern(R"(^\([A-Z]{2}(?:-[A-Z])?\)\s*)");
    return pattern;
}

// The tag must follow a hyphen and end the title: "Dune - WEBRip" becomes "Dune", while "Dune
// WEBRip" does not match.
const RE2& trailingReleaseTag() {
    static const RE2 pattern(
        R"((?i)\s*-\s*(?:CaM|CAM|TS|TC|HDCAM|WEB|WEBRip|HDRip|BluRay|BDRip|DVDRip)\s*$)");
    return pattern;
}

// Form-style: spaces as "+", everything else but the unreserved characters percent-encoded.
std::string formComponent(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t space = text.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        // Encoding the pieces between spaces keeps the joining "+" from being encoded itself: "a
        // b+c" becomes "a+b%2Bc".
        out += catalogue::percentEncodeQueryValue(text.substr(start, end - start));
        if (space == std::string_view::npos) {
            break;
        }
        out += '+';
        start = space + 1;
    }
    return out;
}

std::string_view kindPath(TmdbKind kind) {
    return kind == TmdbKind::Tv ? "tv" : "movie";
}

bool isImagePath(std::string_view path) {
    // Allows one path segment after the slash, so a value from the answer cannot add a folder or a
    // query to the image address: "/ab1.jpg" passes, "/a/b.jpg" and "/a?b" do not.
    static const RE2 pattern(R"(^/[A-Za-z0-9._-]+$)");
    return RE2::FullMatch(path, pattern);
}

// A member as text; null and absent members are the empty text.
using platform::json::memberText;

std::string imagePathOf(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return {};
    }
    std::string path = found->get<std::string>();
    return isImagePath(path) ? path : std::string();
}

// The id later goes into a path unencoded, so only an integer or a text of digits is accepted: 603
// and "603" pass, while 603.5 and "603/x" give the empty text.
std::string idOf(const Json& object) {
    auto found = object.find("id");
    if (found == object.end()) {
        return {};
    }
    if (found->is_number_integer()) {
        return platform::json::textForm(*found);
    }
    if (found->is_string()) {
        std::string text = found->get<std::string>();
        const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        return digits ? text : std::string();
    }
    return {};
}

}  // namespace

TmdbConfig readTmdbConfig(const platform::SettingsStore& store) {
    TmdbConfig config;
    config.apiKey = storedOr(store, kTmdbApiKeyKey, "");
    config.apiEndpoint =
        withoutTrailingSlash(storedOr(store, kTmdbApiEndpointKey, kDefaultTmdbApiEndpoint));
    config.imageEndpoint =
        withoutTrailingSlash(storedOr(store, kTmdbImageEndpointKey, kDefaultTmdbImageEndpoint));
    return config;
}

void applyTmdbEnvironment(platform::SettingsStore& store, const EnvironmentLookup& lookup) {
    const std::pair<const char*, std::string_view> settings[] = {
        {kTmdbApiKeyVariable, kTmdbApiKeyKey},
        {kTmdbApiEndpointVariable, kTmdbApiEndpointKey},
        {kTmdbImageEndpointVariable, kTmdbImageEndpointKey},
    };
    for (const auto& [variable, key] : settings) {
        // A null pointer leaves the stored value alone; a variable that is set but empty is still
        // written.
        if (const char* value = lookup(variable)) {
            (void)store.setString(key, value);
        }
    }
}

// The prefix keeps a film and a series of the same title apart: "movie|Fargo" and "tv|Fargo".
std::string artworkKey(TmdbKind kind, std::string_view title) {
    return std::string(kind == TmdbKind::Tv ? "tv|" : "movie|") + std::string(title);
}

std::string tmdbSearchText(std::string_view title) {
    std::string text(title);
    RE2::Replace(&text, leadingLanguageTag(), "");
    RE2::Replace(&text, trailingReleaseTag(), "");
    text = catalogue::_stripTitleJunk(text);
    // A title that is nothing but tags, such as "(EN)", can be cleaned down to nothing; the title
    // as given is then searched for.
    return text.empty() ? std::string(title) : text;
}

std::string tmdbLanguage(std::string_view appLanguage) {
    return appLanguage == "pt" ? std::string("pt-BR") : std::string(appLanguage);
}

std::string tmdbSearchUrl(const TmdbConfig& config, TmdbKind kind, std::string_view title,
                          std::string_view language) {
    return config.apiEndpoint + "/3/search/" + std::string(kindPath(kind)) +
           "?api_key=" + catalogue::percentEncodeQueryValue(config.apiKey) +
           "&query=" + formComponent(tmdbSearchText(title)) +
           "&include_adult=false&language=" + catalogue::percentEncodeQueryValue(language);
}

// The id is inserted as it is, so it must be one that idOf accepted and not empty. The language is
// fixed, so the overview is requested in English whatever the interface uses.
std::string tmdbDetailsUrl(const TmdbConfig& config, TmdbKind kind, std::string_view id) {
    return config.apiEndpoint + "/3/" + std::string(kindPath(kind)) + "/" + std::string(id) +
           "?api_key=" + catalogue::percentEncodeQueryValue(config.apiKey) + "&language=en";
}

// Text that is not JSON, or results of the wrong shape, leave the outcome at its initial value,
// apart from NoResult, which stands for a readable answer without hits.
TmdbSearchResult parseTmdbSearch(std::string_view body) {
    TmdbSearchResult result;
    const Json decoded = platform::json::parseOrDiscard<Json>(body);
    if (decoded.is_discarded()) {
        return result;
    }
    if (!decoded.is_object()) {
        result.outcome = TmdbSearchResult::Outcome::NoResult;
        return result;
    }
    auto results = decoded.find("results");
    if (results == decoded.end() || results->is_null() ||
        (results->is_array() && results->empty())) {
        result.outcome = TmdbSearchResult::Outcome::NoResult;
        return result;
    }
    // front is reached only for an array with elements: an empty one has returned above, and a
    // non-array stops at the first test.
    if (!results->is_array() || !results->front().is_object()) {
        return result;
    }
    const Json& first = results->front();
    result.outcome = TmdbSearchResult::Outcome::Found;
    result.posterPath = imagePathOf(first, "poster_path");
    result.backdropPath = imagePathOf(first, "backdrop_path");
    result.overview = memberText(first, "overview");
    result.id = idOf(first);
    return result;
}

std::optional<std::string> parseTmdbDetailsOverview(std::string_view body) {
    const Json decoded = platform::json::parseOrDiscard<Json>(body);
    // A discarded parse is no object either, so broken JSON also ends here.
    if (!decoded.is_object()) {
        return std::nullopt;
    }
    auto found = decoded.find("overview");
    if (found == decoded.end() || found->is_null()) {
        return std::nullopt;
    }
    // An overview that is present but empty comes back as empty text, which differs from none.
    return platform::json::textForm(*found);
}

// The path brings its own leading slash: size "w500" and path "/a.jpg" end the address in
// "/t/p/w500/a.jpg".
std::string tmdbImageUrl(const TmdbConfig& config, std::string_view size, std::string_view path) {
    return config.imageEndpoint + "/t/p/" + std::string(size) + std::string(path);
}

}  // namespace valdora::core
