// TMDB lookups: the search text, the request addresses, the reading of answers, the caches and
// their bounds, and the lookups and the poster run against the test provider.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browser/tmdb_artwork.h"
#include "app/core/backup_payload.h"
#include "app/core/tmdb_lookup.h"
#include "platform/settings_store.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::browser {
namespace {

using Outcome = core::TmdbSearchResult::Outcome;

// The tag in front has to be upper-case and of a known form: (EN) and (PT-B) go, (EN-US) and (en)
// stay. The release tag behind is matched in either case, with or without spaces around the dash,
// while "Batman - Begins" keeps its ending. A title that would be left empty, "(EN) ", is searched
// as it stands.
TEST(TmdbLookup, SearchTextDropsLanguageAndReleaseTags) {
    struct Case {
        const char* title;
        const char* search;
    } cases[] = {
        {"(EN) Matrix - HDCAM", "Matrix"},
        {"(PT-B) Cidade", "Cidade"},
        {"(EN-US) Film", "(EN-US) Film"},
        {"(en) Film", "(en) Film"},
        {"Alien - webrip", "Alien"},
        {"Alien-TS", "Alien"},
        {"Batman - Begins", "Batman - Begins"},
        {"(EN) ", "(EN) "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::tmdbSearchText(c.title), c.search) << c.title;
    }
    EXPECT_EQ(core::tmdbLanguage("pt"), "pt-BR");
    EXPECT_EQ(core::tmdbLanguage("de"), "de");
}

// Whole addresses are compared, so a changed parameter order fails too. The title is first
// stripped to its search text and then encoded: spaces become +, and & becomes %26, since a bare &
// would start a new parameter.
TEST(TmdbLookup, RequestsCarryTheirQueryInOrder) {
    const core::TmdbConfig config{"k3y", "https://api.test", "https://img.test"};
    EXPECT_EQ(
        core::tmdbSearchUrl(config, core::TmdbKind::Movie, "(EN) Der Pate & Co - CAM", "pt-BR"),
        "https://api.test/3/search/movie?api_key=k3y&query=Der+Pate+%26+Co"
        "&include_adult=false&language=pt-BR");
    // Characters outside ASCII are sent as their UTF-8 bytes, so Ç becomes %C3%87.
    EXPECT_EQ(core::tmdbSearchUrl(config, core::TmdbKind::Tv, "Çay", "tr"),
              "https://api.test/3/search/tv?api_key=k3y&query=%C3%87ay"
              "&include_adult=false&language=tr");
    EXPECT_EQ(core::tmdbDetailsUrl(config, core::TmdbKind::Tv, "42"),
              "https://api.test/3/tv/42?api_key=k3y&language=en");
    // The cache key keeps the title untouched, tags included, unlike the search text. The movie or
    // tv prefix keeps a film and a series of the same name apart.
    EXPECT_EQ(core::artworkKey(core::TmdbKind::Movie, "(EN) Matrix - HDCAM"),
              "movie|(EN) Matrix - HDCAM");
    EXPECT_EQ(core::artworkKey(core::TmdbKind::Tv, "Show"), "tv|Show");
}

// A first result that is an object counts as Found even when none of its fields can be used; such
// fields come back empty. Image paths need a leading slash and a plain form, which turns away
// "/../x", a full address, a space and a number. An id may be 7 or "12", but not "1a" or 1.5.
// Absent, null or empty results mean NoResult, as does a top-level array, while results of the
// wrong type or a body that is no JSON mean Broken.
TEST(TmdbLookup, AnswersAreReadStrictly) {
    struct Case {
        const char* body;
        Outcome outcome;
        const char* poster;
        const char* backdrop;
        const char* overview;
        const char* id;
    } cases[] = {
        {R"({"results":[{"id":7,"poster_path":"/p.jpg","backdrop_path":"/b-1_x.png","overview":"O"}]})",
         Outcome::Found, "/p.jpg", "/b-1_x.png", "O", "7"},
        {R"({"results":[{"id":null,"poster_path":null,"backdrop_path":null,"overview":null}]})",
         Outcome::Found, "", "", "", ""},
        {R"({"results":[{"id":"12","poster_path":"/../x","backdrop_path":"http://e/b.jpg"}]})",
         Outcome::Found, "", "", "", "12"},
        {R"({"results":[{"id":"1a","poster_path":"/a b.jpg","backdrop_path":5}]})", Outcome::Found,
         "", "", "", ""},
        {R"({"results":[{"id":1.5,"poster_path":"p.jpg"}]})", Outcome::Found, "", "", "", ""},
        {R"({"results":[]})", Outcome::NoResult, "", "", "", ""},
        {R"({"results":null})", Outcome::NoResult, "", "", "", ""},
        {R"({"page":1})", Outcome::NoResult, "", "", "", ""},
        {R"([1,2])", Outcome::NoResult, "", "", "", ""},
        {R"({"results":{"a":1}})", Outcome::Broken, "", "", "", ""},
        {R"({"results":[3]})", Outcome::Broken, "", "", "", ""},
        {"<html>", Outcome::Broken, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const core::TmdbSearchResult r = core::parseTmdbSearch(c.body);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.posterPath, c.poster);
        EXPECT_EQ(r.backdropPath, c.backdrop);
        EXPECT_EQ(r.overview, c.overview);
        EXPECT_EQ(r.id, c.id);
    }
    EXPECT_EQ(core::parseTmdbDetailsOverview(R"({"overview":"English"})"), "English");
    EXPECT_EQ(core::parseTmdbDetailsOverview(R"({"overview":null})"), std::nullopt);
    EXPECT_EQ(core::parseTmdbDetailsOverview("[]"), std::nullopt);
}

TEST(TmdbLookup, TheKeyIsOffByDefaultAndNeverInABackup) {
    auto store = platform::SettingsStore::open(testing::makeTempDir("tmdb") + "/settings.db");
    const core::TmdbConfig config = core::readTmdbConfig(*store);
    EXPECT_FALSE(config.enabled());
    EXPECT_EQ(config.apiEndpoint, core::kDefaultTmdbApiEndpoint);
    // The stored address ends in a slash and the one read back doesn't. Paths such as
    // /3/search/movie are appended to it, so a kept slash would be doubled.
    store->setString(core::kTmdbApiEndpointKey, "http://127.0.0.1:9/");
    EXPECT_EQ(core::readTmdbConfig(*store).apiEndpoint, "http://127.0.0.1:9");
    for (std::string_view key :
         {core::kTmdbApiKeyKey, core::kTmdbApiEndpointKey, core::kTmdbImageEndpointKey,
          kTmdbPosterCacheKey, kTmdbBackdropCacheKey, kTmdbOverviewCacheKey}) {
        EXPECT_FALSE(core::_isBackupKey(key)) << key;
    }
}

// The cache is written in insertion order and cut at 500 entries, so which entries survive depends
// on when they were first added.
TEST(TmdbCache, KeepsInsertionOrderAndStoresTheFirstFiveHundred) {
    auto store = platform::SettingsStore::open(testing::makeTempDir("tmdb") + "/settings.db");
    TmdbArtwork artwork(core::TmdbConfig{}, "en");
    for (int i = 0; i < 600; ++i) {
        artwork._tmdbPosterCache.set("movie|" + std::to_string(i), "p" + std::to_string(i));
    }
    // Setting an existing key must keep its place. Were movie|0 moved to the end, it would stand
    // behind the other 599 and be cut.
    artwork._tmdbPosterCache.set("movie|0", "changed");
    artwork._saveTmdbCache(*store);

    TmdbArtwork next(core::TmdbConfig{}, "en");
    next._loadTmdbCache(*store);
    EXPECT_EQ(next._tmdbPosterCache.size(), 500u);
    EXPECT_EQ(next._tmdbPosterCache.get("movie|0"), "changed");
    // Entries 0 to 499 make up the 500 that are saved; 500 is the first one dropped.
    EXPECT_EQ(next._tmdbPosterCache.get("movie|499"), "p499");
    EXPECT_FALSE(next._tmdbPosterCache.contains("movie|500"));
}

TEST(TmdbCache, AnUndecodableCacheIsIgnoredAndTheOthersLoad) {
    auto store = platform::SettingsStore::open(testing::makeTempDir("tmdb") + "/settings.db");
    // The number 3 is taken over as the text "3" and doesn't make the whole cache unreadable.
    store->setString(kTmdbPosterCacheKey, R"({"movie|A":"http://p","movie|B":3})");
    store->setString(kTmdbBackdropCacheKey, "{not json");
    store->setString(kTmdbOverviewCacheKey, R"({"movie|A":"Summary"})");
    TmdbArtwork artwork(core::TmdbConfig{}, "en");
    // Put in before loading, to show that a failed decode leaves the entries in memory as they
    // were and doesn't clear them.
    artwork._tmdbBackdropCache.set("movie|kept", "x");
    artwork._loadTmdbCache(*store);
    EXPECT_EQ(artwork._tmdbPosterCache.get("movie|B"), "3");
    EXPECT_EQ(artwork._tmdbBackdropCache.get("movie|kept"), "x");
    EXPECT_EQ(artwork._tmdbOverviewCache.get("movie|A"), "Summary");
    // An array is valid JSON but no map of titles, so it is ignored like broken text, and the
    // summary loaded before stays.
    store->setString(kTmdbOverviewCacheKey, "[1]");
    artwork._loadTmdbCache(*store);
    EXPECT_EQ(artwork._tmdbOverviewCache.get("movie|A"), "Summary");
}

// Gives each test its own provider and settings store, so request logs and saved caches start
// empty. The helpers build a TmdbArtwork that points at the provider, run one lookup to its end
// and read back which requests arrived.
class TmdbProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("tmdb") + "/settings.db"));
        m_provider = std::make_unique<testing::Provider>();
        // The provider checks keys against this value, so config() has to carry the same one;
        // another key ends in a 401.
        m_provider->put("tmdb/api_key", "0123456789abcdef0123456789abcdef");
    }
    core::TmdbConfig config() const {
        return core::TmdbConfig{"0123456789abcdef0123456789abcdef", m_provider->url(""),
                                m_provider->url("img")};
    }
    // Returned as a shared_ptr because the static lookups take one, which lets a run under way
    // keep the object alive after the caller has let go.
    std::shared_ptr<TmdbArtwork> artwork(const std::string& language = "de") const {
        auto made = std::make_shared<TmdbArtwork>(config(), language);
        made->posterRunPauseMs = 0;
        return made;
    }
    TmdbLookupResult lookup(const std::shared_ptr<TmdbArtwork>& art, core::TmdbKind kind,
                            const std::string& title) {
        auto task = TmdbArtwork::_tmdbSearchPoster(art, kind, title);
        // The lookup finishes through the main loop, so the loop has to be run here, with 20
        // seconds as the limit for one that hangs.
        EXPECT_TRUE(platform::runUntilDone(task, 20000));
        return task.result();
    }
    // The log holds one line per request in order, with the API key replaced by ***. Comparing it
    // whole also catches a request too many.
    std::string requests() const {
        return testing::readAll(m_provider->root() + "/tmdb/requests.log");
    }

    std::unique_ptr<testing::Provider> m_provider;
};

TEST_F(TmdbProviderTest, AFoundTitleFillsBackdropAndSummaryAndAnswersItsPoster) {
    m_provider->put("tmdb/search_movie/Matrix.json",
                    R"({"results":[{"id":603,"poster_path":"/m.jpg","backdrop_path":"/mb.jpg",)"
                    R"("overview":"Neo"}]})");
    m_provider->put("tmdb/search_movie/Alien.json",
                    R"({"results":[{"id":"348","poster_path":"/a.jpg","overview":""}]})");
    m_provider->put("tmdb/movie/348.json", R"({"overview":"In space"})");
    auto art = artwork("de");

    // The search goes out as Matrix, yet the results are cached under the full title with its
    // tags. The image paths get different sizes in front: w500 for the poster, w780 for the
    // backdrop.
    const TmdbLookupResult matrix = lookup(art, core::TmdbKind::Movie, "(EN) Matrix - HDCAM");
    EXPECT_TRUE(matrix.answered);
    EXPECT_EQ(matrix.poster, m_provider->url("img") + "/t/p/w500/m.jpg");
    EXPECT_EQ(art->_tmdbBackdropCache.get("movie|(EN) Matrix - HDCAM"),
              m_provider->url("img") + "/t/p/w780/mb.jpg");
    EXPECT_EQ(art->_tmdbOverviewCache.get("movie|(EN) Matrix - HDCAM"), "Neo");
    // The lookup itself never writes the poster cache.
    EXPECT_EQ(art->_tmdbPosterCache.size(), 0u);

    // No backdrop and an empty German summary: the English one is fetched.
    const TmdbLookupResult alien = lookup(art, core::TmdbKind::Movie, "Alien");
    EXPECT_EQ(alien.poster, m_provider->url("img") + "/t/p/w500/a.jpg");
    // A backdrop that TMDB doesn't have is stored as __none__, which sets an answered title apart
    // from one not yet looked up.
    EXPECT_EQ(art->_tmdbBackdropCache.get("movie|Alien"), "__none__");
    EXPECT_EQ(art->_tmdbOverviewCache.get("movie|Alien"), "In space");
    // Three requests for two titles: Matrix came with a summary, so the details request is made
    // for Alien alone.
    EXPECT_EQ(requests(),
              "/3/search/movie?api_key=***&query=Matrix&include_adult=false&language=de\n"
              "/3/search/movie?api_key=***&query=Alien&include_adult=false&language=de\n"
              "/3/movie/348?api_key=***&language=en\n");
}

// The details request fetches an English summary, so with the app in English an empty one isn't
// asked for again, and the title gets no summary entry.
TEST_F(TmdbProviderTest, EnglishAsksNoSummaryAndPortugueseSendsBrazil) {
    m_provider->put("tmdb/search_tv/Show.json", R"({"results":[{"id":1,"overview":""}]})");
    auto english = artwork("en");
    EXPECT_TRUE(lookup(english, core::TmdbKind::Tv, "Show").answered);
    EXPECT_FALSE(english->_tmdbOverviewCache.contains("tv|Show"));
    auto portuguese = artwork("pt");
    m_provider->put("tmdb/tv/1.json", R"({"overview":null})");
    EXPECT_TRUE(lookup(portuguese, core::TmdbKind::Tv, "Show").answered);
    // The English summary is null too: the lookup still counts as answered, and nothing is cached
    // in place of the text.
    EXPECT_FALSE(portuguese->_tmdbOverviewCache.contains("tv|Show"));
    EXPECT_EQ(requests(),
              "/3/search/tv?api_key=***&query=Show&include_adult=false&language=en\n"
              "/3/search/tv?api_key=***&query=Show&include_adult=false&language=pt-BR\n"
              "/3/tv/1?api_key=***&language=en\n");
}

// A failure leaves answered false and the caches untouched, so the title can be asked again. An
// empty result is an answer and is stored as __none__.
TEST_F(TmdbProviderTest, FailedLookupsCacheNothingAndNoResultIsFinal) {
    m_provider->put("tmdb/search_movie/Down.status", "503");
    m_provider->put("tmdb/search_movie/Junk.json", "<html>");
    auto art = artwork();
    for (const char* title : {"Down", "Junk"}) {
        const TmdbLookupResult failed = lookup(art, core::TmdbKind::Movie, title);
        EXPECT_FALSE(failed.answered) << title;
        EXPECT_FALSE(art->_tmdbBackdropCache.contains(std::string("movie|") + title)) << title;
    }
    // A wrong key is a 401: nothing counts either.
    auto wrongKey = std::make_shared<TmdbArtwork>(
        core::TmdbConfig{"wrong", m_provider->url(""), m_provider->url("img")}, "de");
    EXPECT_FALSE(lookup(wrongKey, core::TmdbKind::Movie, "Nothing").answered);

    const TmdbLookupResult none = lookup(art, core::TmdbKind::Movie, "Nothing");
    EXPECT_TRUE(none.answered);
    EXPECT_FALSE(none.poster);
    EXPECT_EQ(art->_tmdbBackdropCache.get("movie|Nothing"), "__none__");

    // Nothing listens on the closed endpoint.
    auto unreachable = std::make_shared<TmdbArtwork>(
        core::TmdbConfig{"k", "http://127.0.0.1:9", "http://127.0.0.1:9"}, "de");
    EXPECT_FALSE(lookup(unreachable, core::TmdbKind::Movie, "Matrix").answered);
    EXPECT_EQ(unreachable->_tmdbBackdropCache.size(), 0u);
}

// What a user does: the three variables at start fill the settings, and the browser's lookup,
// made from the stored settings, asks the provider. Without a key nothing is asked.
TEST_F(TmdbProviderTest, TheEnvironmentAtStartFillsTheSettingsTheLookupUses) {
    m_provider->put("tmdb/search_movie/Matrix.json",
                    R"({"results":[{"id":603,"poster_path":"/m.jpg","overview":"Neo"}]})");
    const std::string key = config().apiKey;
    // The extra slash is part of the test: the setting keeps it, as the last check shows, while
    // readTmdbConfig() removes it before requests are built.
    const std::string api = m_provider->url("") + "/";
    const std::string images = m_provider->url("img");
    struct Case {
        const char* label;
        std::map<std::string, std::string> environment;
        bool asks;
    };
    // The order matters, because the rows share one store. The second fills the settings; the
    // third sets just an empty key, so its addresses are still those of the second and the empty
    // key alone stops the request.
    const Case cases[] = {
        {"nothing set", {}, false},
        {"all three",
         {{core::kTmdbApiKeyVariable, key},
          {core::kTmdbApiEndpointVariable, api},
          {core::kTmdbImageEndpointVariable, images}},
         true},
        // Set, the empty key replaces the stored one and switches the lookups off.
        {"empty key", {{core::kTmdbApiKeyVariable, ""}}, false},
    };
    auto& store = platform::settings();
    std::size_t asked = 0;
    for (const Case& c : cases) {
        // Takes the place of the process environment, so the test changes no real variables. A
        // null pointer means not set and leaves the stored value; an empty string means set, and
        // overwrites it.
        core::applyTmdbEnvironment(store, [&](const char* name) -> const char* {
            auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        // Made anew for each row, since it takes its settings when it is built and the caches of
        // an earlier row must not answer.
        auto art = std::make_shared<TmdbArtwork>(core::readTmdbConfig(store), "en");
        const TmdbLookupResult result = lookup(art, core::TmdbKind::Movie, "Matrix");
        EXPECT_EQ(result.answered, c.asks) << c.label;
        if (c.asks) {
            ++asked;
            EXPECT_EQ(result.poster, images + "/t/p/w500/m.jpg") << c.label;
            EXPECT_EQ(art->_tmdbOverviewCache.get("movie|Matrix"), "Neo") << c.label;
        }
        std::string log = requests();
        // The log grows over the rows, so its line count is compared with a running total: 0, then
        // 1, then still 1.
        EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')), asked)
            << c.label << ":\n"
            << log;
    }
    EXPECT_EQ(store.getString(core::kTmdbApiEndpointKey), api) << "kept when no longer set";
}

// An empty key stops both the single lookup and the poster run before a request is made. The run
// still finishes, but calls back for nothing and doesn't save.
TEST_F(TmdbProviderTest, WithoutAKeyNothingIsAskedAndNoRunStarts) {
    auto art = std::make_shared<TmdbArtwork>(
        core::TmdbConfig{"", m_provider->url(""), m_provider->url("img")}, "de");
    EXPECT_FALSE(lookup(art, core::TmdbKind::Movie, "Matrix").answered);
    platform::Lifetime screen;
    int found = 0;
    auto run = TmdbArtwork::_enrichMissingPosters(
        art, {catalogue::ChannelRecord{{"name", "Matrix"}}}, false, screen.watch(),
        [&](const catalogue::ChannelRecord&, const std::string&, const std::string&) { ++found; });
    ASSERT_TRUE(platform::runUntilDone(run, 5000));
    EXPECT_EQ(found, 0);
    EXPECT_EQ(art->_tmdbPosterCache.size(), 0u);
    EXPECT_EQ(requests(), "");
    EXPECT_FALSE(platform::settings().contains(kTmdbPosterCacheKey));
}

// Seven entries lead to three requests. showTitle goes before name, so both episodes share one
// lookup for Show; an empty showTitle and the title İsimsiz Dizi are skipped without a fallback to
// name; Known is answered from the cache. Nothing and Down are asked and yield no poster.
TEST_F(TmdbProviderTest, PosterRunLooksUpEachTitleOnceAndSavesAtTheEnd) {
    m_provider->put("tmdb/search_tv/Show.json", R"({"results":[{"id":1,"poster_path":"/s.jpg",)"
                                                R"("backdrop_path":"/sb.jpg","overview":"S"}]})");
    m_provider->put("tmdb/search_tv/Down.status", "500");
    auto art = artwork();
    // Cached posters are handed to the callback as well, so this one must turn up in found though
    // no request is made for it.
    art->_tmdbPosterCache.set("tv|Known", "http://cached/k.jpg");
    art->_tmdbBackdropCache.set("tv|Known", "__none__");
    std::vector<catalogue::ChannelRecord> entries = {
        {{"name", "Show S01E01"}, {"showTitle", "Show"}},
        {{"name", "Show S01E02"}, {"showTitle", "Show"}},
        {{"name", "Unnamed"}, {"showTitle", ""}},
        {{"name", "x"}, {"showTitle", "İsimsiz Dizi"}},
        {{"name", "Known"}},
        {{"name", "Nothing"}},
        {{"name", "Down"}},
    };
    platform::Lifetime screen;
    std::vector<std::string> found;
    auto run = TmdbArtwork::_enrichMissingPosters(
        art, entries, true, screen.watch(),
        [&](const catalogue::ChannelRecord&, const std::string& title, const std::string& poster) {
            found.push_back(title + "=" + poster);
        });
    // A second list while the run is under way is dropped.
    auto second = TmdbArtwork::_enrichMissingPosters(
        art, {catalogue::ChannelRecord{{"name", "Other"}}}, true, screen.watch(),
        [&](const catalogue::ChannelRecord&, const std::string&, const std::string&) {});
    // Dropped means finished at once, before the main loop has run again.
    EXPECT_TRUE(second.done());
    ASSERT_TRUE(platform::runUntilDone(run, 20000));

    EXPECT_EQ(found, (std::vector<std::string>{"Show=" + m_provider->url("img") + "/t/p/w500/s.jpg",
                                               "Known=http://cached/k.jpg"}));
    EXPECT_EQ(art->_tmdbPosterCache.get("tv|Nothing"), "__none__");
    // A failed lookup stores nothing, so a later run asks again.
    EXPECT_FALSE(art->_tmdbPosterCache.contains("tv|Down"));
    EXPECT_EQ(requests(),
              "/3/search/tv?api_key=***&query=Show&include_adult=false&language=de\n"
              "/3/search/tv?api_key=***&query=Nothing&include_adult=false&language=de\n"
              "/3/search/tv?api_key=***&query=Down&include_adult=false&language=de\n");
    // Were the flag left set, later lists would be dropped like the second one above.
    EXPECT_FALSE(art->_enrichingPosters);
    TmdbArtwork stored(core::TmdbConfig{}, "de");
    stored._loadTmdbCache(platform::settings());
    EXPECT_EQ(stored._tmdbPosterCache.get("tv|Show"), m_provider->url("img") + "/t/p/w500/s.jpg");
    EXPECT_EQ(stored._tmdbOverviewCache.get("tv|Show"), "S");
}

// Closing the screen silences the callback but doesn't stop the run, so the poster still reaches
// the cache and the settings.
TEST_F(TmdbProviderTest, PosterRunGoesOnAfterTheScreenClosedAndStillSaves) {
    m_provider->put("tmdb/search_movie/Film.json", R"({"results":[{"poster_path":"/f.jpg"}]})");
    auto art = artwork();
    int found = 0;
    platform::Task<void> run;
    {
        platform::Lifetime screen;
        run = TmdbArtwork::_enrichMissingPosters(
            art, {catalogue::ChannelRecord{{"name", "Film"}}}, false, screen.watch(),
            [&](const catalogue::ChannelRecord&, const std::string&, const std::string&) {
                ++found;
            });
    }
    // Gives up the test's own reference while the run is under way; the run has to hold one itself
    // to finish and save.
    art.reset();
    ASSERT_TRUE(platform::runUntilDone(run, 20000));
    EXPECT_EQ(found, 0);
    TmdbArtwork stored(core::TmdbConfig{}, "de");
    stored._loadTmdbCache(platform::settings());
    EXPECT_EQ(stored._tmdbPosterCache.get("movie|Film"),
              m_provider->url("img") + "/t/p/w500/f.jpg");
}

// In the selected category, A, the whole title gets the poster, so both its entries show it.
// Elsewhere it goes to the entry that was looked up: in B the record two is changed, while one
// keeps an empty logo.
TEST(TmdbPosterLogo, GivesThePosterToTheSelectedCategoryAndTheEntryItself) {
    using catalogue::ChannelRecord;
    const ChannelRecord one{{"name", "T"}, {"url", "u1"}};
    const ChannelRecord two{{"name", "T"}, {"url", "u2"}};
    catalogue::GroupedCatalogue grouped;
    grouped.categories = {{"A", {{"T", {one, two}}}}, {"B", {{"T", {one, two}}}}};
    applyPosterLogo(grouped, "A", "T", two, "http://p");
    EXPECT_EQ(grouped.categories[0].titles[0].entries[0].get("logo"), "http://p");
    EXPECT_EQ(grouped.categories[0].titles[0].entries[1].get("logo"), "http://p");
    EXPECT_EQ(grouped.categories[1].titles[0].entries[0].get("logo"), "");
    EXPECT_EQ(grouped.categories[1].titles[0].entries[1].get("logo"), "http://p");
}

}  // namespace
}  // namespace valdora::browser
