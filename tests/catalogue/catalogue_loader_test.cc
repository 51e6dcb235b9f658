/*
 * Runs the catalogue loader against a local test provider and checks what a view would see: the
 * final fields, the progress at each notification, the guide addresses started and the cache file.
 * Playlists, local files and xtream panels go through the same LoadRun, whose go() starts the load
 * and turns the main loop until it is done. Cache writes and account figures can land after that,
 * so tests wait for them with spinUntil(). Settings and channel caches are reset between tests,
 * since a cache left by one load would answer the next.
 */
#include "app/catalogue/catalogue_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/localisation.h"
#include "app/catalogue/channel_cache.h"
#include "app/catalogue/load_error_text.h"
#include "app/catalogue/panel_account.h"
#include "app/catalogue/xtream_api.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/http_client.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::catalogue {
namespace {

using platform::HttpError;
using platform::HttpErrorKind;

constexpr const char* kOverrideKey = "epg_url_override";
const std::vector<std::string_view> kAccountKeys = {
    catalogue::kXtreamMaxConnectionsKey, catalogue::kXtreamActiveConsKey,
    catalogue::kXtreamExpDateKey, catalogue::kXtreamStatusKey};

// Runs the main loop until `done` holds or `ms` pass.
bool spinUntil(const std::function<bool()>& done, unsigned ms = 10000) {
    gint64 end = g_get_monotonic_time() + static_cast<gint64>(ms) * 1000;
    while (!done() && g_get_monotonic_time() < end) {
        // FALSE keeps the iteration from blocking when no source is ready, so done is polled about
        // once a millisecond even for things that wake no source, such as a file appearing.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    // Asked once more after the loop, so a condition met just at the deadline still counts; done
    // must therefore bear repeated calls.
    return done();
}

// Puts one record on a line, so a single comparison covers the records with their order, and a
// failure prints both lists in readable form.
std::string dump(const std::vector<ChannelRecord>& records) {
    std::string out;
    for (const ChannelRecord& r : records) {
        appendRecordJson(out, r);
        out += "\n";
    }
    return out;
}

// One loader run with short waits, recording what the view would see.
struct LoadRun {
    std::unique_ptr<CatalogueLoader> loader;
    std::vector<double> progress;  // loadProgress at each notification
    std::vector<std::string> guides;
    platform::Task<void> task;

    // Both callbacks capture this, so a LoadRun has to stay where it was built.
    explicit LoadRun(const std::string& url, LoaderTimings timings = shortTimings(),
                     std::int64_t maxPlaylistBytes = kMaxPlaylistBytes) {
        CatalogueLoader::Options options;
        options.timings = timings;
        options.maxPlaylistBytes = maxPlaylistBytes;
        options.startGuide = [this](const std::string& address) { guides.push_back(address); };
        loader = std::make_unique<CatalogueLoader>(
            url, [this] { progress.push_back(loader->fields().loadProgress); }, options);
    }

    // Static so that tests can take these values and change one, as the failure table does with
    // playlistHead.
    static LoaderTimings shortTimings() {
        LoaderTimings t;
        t.playlistHead = std::chrono::milliseconds(4000);
        t.errorBody = std::chrono::milliseconds(500);
        t.panelShort = std::chrono::milliseconds(5000);
        t.panelList = std::chrono::milliseconds(5000);
        t.settleBefore = 5;
        t.settleAfter = 5;
        return t;
    }

    // The reference points into the loader, so it is valid until the loader member is replaced or
    // reset. A load that doesn't finish in 20 seconds is reported, but the test goes on.
    const LoadState& go() {
        task = loader->_fetchM3UOnce();
        EXPECT_TRUE(platform::runUntilDone(task, 20000)) << "load did not finish";
        return loader->fields();
    }
};

std::string cacheFileOf(const std::string& url) {
    return _channelCacheFile(url);
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
        clearChannelCaches();
        platform::setCertificateHook({});
    }

    static void SetUpTestSuite() {
        // One provider serves the whole suite, with TLS on for the certificate case. Files put by
        // one test stay for the next, so the tests use different names; later.m3u in particular
        // must not exist before its test puts it.
        s_provider = new testing::Provider(testing::Provider::Options{.tls = true});
    }
    static void TearDownTestSuite() {
        delete s_provider;
        s_provider = nullptr;
    }
    const testing::Provider& provider() const { return *s_provider; }

    static testing::Provider* s_provider;
};
testing::Provider* LoaderTest::s_provider = nullptr;

// A playlist of exactly `size` bytes with two live channels, a movie and a guide address.
std::string playlistOfSize(std::size_t size) {
    std::string text =
        "#EXTM3U url-tvg=\"http://127.0.0.1:1/header.xml\"\n"
        "#EXTINF:-1 group-title=\"News\",One\nhttp://h/1.ts\n"
        "#EXTINF:-1 group-title=\"News\",Two\nhttp://h/2.ts\n"
        "#EXTINF:-1 group-title=\"Filmler\",Movie A\nhttp://h/movie/a.mp4\n";
    // Each pass adds a comment line of up to 202 bytes, # and newline included, and the last is
    // cut to fit. With 300 bytes to go, the first pass adds 202 and the second writes 96 times x
    // and so adds the remaining 98.
    while (text.size() + 2 < size) {
        text += "#" + std::string(std::min<std::size_t>(200, size - text.size() - 2), 'x') + "\n";
    }
    // Brings the text to size - 1 before the final newline, so the length is exact whether or not
    // the loop hit it. A size smaller than the fixed lines above would cut into the entries.
    text.resize(size - 1, 'x');
    text += "\n";
    return text;
}

TEST_F(LoaderTest, DownloadProgressFollowsTheDeclaredOrUnknownLength) {
    provider().put("big.m3u", playlistOfSize(200'000));
    struct Case {
        const char* query;
        double lastDownloadValue;  // the ring after the last chunk
    };
    // With a declared length the ring reaches 0.85 at the end of the download. With nolength or
    // chunked the share received can't be known, and the ring ends at half of that, 0.425.
    const Case cases[] = {
        {"", 0.85},
        {"?nolength=1", 0.425},
        {"?chunked=1", 0.425},
    };
    for (const Case& c : cases) {
        clearChannelCaches();
        LoadRun run(provider().url("/big.m3u") + c.query);
        const LoadState& f = run.go();
        // The text after << is evaluated when the check fails, and then errorText is set, so
        // reading it is valid.
        ASSERT_FALSE(f.errorText.has_value()) << c.query << ": " << *f.errorText;
        // Chunks, then 0.85 for the parse, then 1 with the list-valid note, then loaded.
        ASSERT_GE(run.progress.size(), 4u) << c.query;
        // The last three notifications belong to parsing and finishing. The check for at least
        // four makes sure that one download value remains, as back() on an empty vector is
        // undefined.
        std::vector<double> download(run.progress.begin(), run.progress.end() - 3);
        for (std::size_t i = 1; i < download.size(); ++i) {
            EXPECT_LE(download[i - 1], download[i]) << c.query;
        }
        EXPECT_NEAR(download.back(), c.lastDownloadValue, 1e-9) << c.query;
        EXPECT_DOUBLE_EQ(run.progress[run.progress.size() - 3], 0.85) << c.query;
        EXPECT_DOUBLE_EQ(run.progress.back(), 1.0) << c.query;
        EXPECT_FALSE(f.isLoading);
        EXPECT_TRUE(f.listValid);
        EXPECT_EQ(f.liveCount, 2);
        EXPECT_EQ(f.movieCount, 1);
        EXPECT_EQ(f.seriesCount, 0);
        EXPECT_EQ(f.epgUrl, "http://127.0.0.1:1/header.xml");
        EXPECT_EQ(run.guides, std::vector<std::string>{"http://127.0.0.1:1/header.xml"});
        // The cache file may appear after the load's task is done, so it is waited for.
        EXPECT_TRUE(spinUntil([&] {
            return platform::files::exists(cacheFileOf(run.loader->url()));
        })) << c.query;
    }
}

TEST_F(LoaderTest, FreshCacheIsUsedWithoutAnyRequest) {
    // Nothing listens on port 1: a request would end in an error.
    const std::string url = "http://127.0.0.1:1/never.m3u";
    // C has no type and is counted as a series, so the three counts come out as one each.
    auto channels = std::make_shared<const std::vector<ChannelRecord>>(std::vector<ChannelRecord>{
        ChannelRecord{{"name", "A"}, {"type", "Live"}},
        ChannelRecord{{"name", "B"}, {"type", "Movie"}},
        ChannelRecord{{"name", "C"}},
    });
    platform::files::ensureDir(platform::folders::documentsDir());
    // Stamped with the current time, so the cache counts as fresh when the run reads it.
    _writeChannelCacheIsolate({cacheFileOf(url), 1, nowEpochMs(), "http://g/cached.xml", channels});
    // The address is no panel's, and a network load of such a playlist would remove this key; on a
    // cache hit it has to survive.
    platform::settings().setString(catalogue::kXtreamStatusKey, "Active");

    LoadRun run(url);
    const LoadState& f = run.go();
    EXPECT_FALSE(f.isLoading);
    EXPECT_FALSE(f.errorText.has_value());
    EXPECT_EQ(dump(*f.channels), dump(*channels));
    EXPECT_EQ(f.liveCount, 1);
    EXPECT_EQ(f.movieCount, 1);
    EXPECT_EQ(f.seriesCount, 1);
    EXPECT_TRUE(f.listValid);
    EXPECT_DOUBLE_EQ(f.loadProgress, 1.0);
    EXPECT_EQ(run.guides, std::vector<std::string>{"http://g/cached.xml"});
    EXPECT_EQ(platform::settings().getString(catalogue::kXtreamStatusKey), "Active");
}

TEST_F(LoaderTest, AccountKeysFollowThePlaylistKind) {
    provider().put("panel/get.m3u", playlistOfSize(1000));
    provider().put("panel/account.json",
                   R"({"user_info":{"status":"Active","exp_date":"1800000000",)"
                   R"("max_connections":"3","active_cons":1}})");
    provider().put("plain.m3u", playlistOfSize(1000));

    // A get.php playlist with credentials asks the panel for its figures.
    {
        LoadRun run(provider().url("/get.php?username=u&password=p&type=m3u"));
        EXPECT_FALSE(run.go().errorText.has_value());
        // The figures may arrive after the load is done. The two reads below don't wait again, so
        // they rely on the figures being stored together.
        EXPECT_TRUE(spinUntil([] {
            return platform::settings().getString(catalogue::kXtreamStatusKey).has_value();
        }));
        EXPECT_EQ(platform::settings().getString(catalogue::kXtreamMaxConnectionsKey), "3");
        EXPECT_EQ(platform::settings().getString(catalogue::kXtreamActiveConsKey), "1");
    }
    // Any other playlist, local or remote, removes them.
    testing::writeAll(testing::sandboxRoot() + "/local.m3u", playlistOfSize(1000));
    for (const std::string& url :
         {provider().url("/plain.m3u"), "file://" + testing::sandboxRoot() + "/local.m3u"}) {
        for (std::string_view key : kAccountKeys) {
            platform::settings().setString(key, "x");
        }
        LoadRun run(url);
        const LoadState& f = run.go();
        EXPECT_FALSE(f.errorText.has_value()) << url;
        EXPECT_EQ(f.liveCount, 2) << url;
        for (std::string_view key : kAccountKeys) {
            EXPECT_FALSE(platform::settings().contains(key)) << url << " " << key;
        }
    }
}

TEST_F(LoaderTest, FailuresEndInTheirMessages) {
    provider().put("empty.m3u", "");
    provider().put("rejected.m3u", "#EXTM3U url-tvg=\"http://g/x.xml\"\n#EXTINF:-1,No url\n");
    const std::string connection = base::t("connection_error");
    const std::string missing = testing::sandboxRoot() + "/nothing-here.m3u";
    struct Case {
        std::string url;
        std::string expected;  // exact message, or its start when `prefixOnly`
        bool prefixOnly = false;
        // Only the timeout case waits the short head time; the others get room for a TLS
        // handshake on a loaded machine.
        std::chrono::milliseconds head{15000};
    };
    // The rows on HTTP 500 and 503 show no detail line: the first has an empty body, and the
    // second stalls before sending one, so the loader goes on without it. In the timeout row the
    // head is held back 9000 ms against a limit of 4000. The last row's playlist arrives complete,
    // but its one entry has no address, so the list is empty.
    const Case cases[] = {
        {provider().url("/nowhere.m3u"), "HTTP 404 — " + connection + "\n404 Not Found"},
        {provider().url("/empty.m3u?status=500&status_body=file"), "HTTP 500 — " + connection},
        {provider().url("/empty.m3u?status=503&stall_after=0"), "HTTP 503 — " + connection},
        {provider().url("/rejected.m3u?delay_head=9000"), base::t("timeout_error"), false,
         std::chrono::milliseconds(4000)},
        {provider().tlsUrl("/rejected.m3u"), base::t("ssl_error")},
        {"http://127.0.0.1:1/refused.m3u", base::t("socket_error")},
        {"http://[bad/x.m3u", base::t("format_error")},
        {"ftp://127.0.0.1/x.m3u", base::t("format_error")},
        {"file://" + missing, connection + "\n(", true},
        {provider().url("/rejected.m3u"), base::t("empty_channel_list")},
    };
    for (const Case& c : cases) {
        LoaderTimings timings = LoadRun::shortTimings();
        timings.playlistHead = c.head;
        LoadRun run(c.url, timings);
        const LoadState& f = run.go();
        EXPECT_FALSE(f.isLoading) << c.url;
        ASSERT_TRUE(f.errorText.has_value()) << c.url;
        // The rest of this message isn't fixed by the test, which checks its start and that it
        // names the file.
        if (c.prefixOnly) {
            EXPECT_EQ(f.errorText->substr(0, c.expected.size()), c.expected) << c.url;
            EXPECT_NE(f.errorText->find(missing), std::string::npos) << *f.errorText;
        } else {
            EXPECT_EQ(*f.errorText, c.expected) << c.url;
        }
        EXPECT_FALSE(f.listValid) << c.url;
        EXPECT_TRUE(run.guides.empty()) << c.url;
        // A failed load leaves no cache file, so a later try goes to the source again.
        EXPECT_FALSE(platform::files::exists(cacheFileOf(c.url))) << c.url;
    }
}

// A body past the limit, declared or as it arrives, ends the load before it is all held.
TEST_F(LoaderTest, PlaylistsPastTheSizeLimitAreRefused) {
    const std::string playlist = playlistOfSize(4000);
    provider().put("sized.m3u", playlist);
    const std::string file = testing::makeTempDir("sized") + "/sized.m3u";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before a load reads it.
    std::ofstream(file, std::ios::binary) << playlist;
    const std::string refused =
        base::t("connection_error") + "\n(Playlist too large: more than 3999 bytes)";
    struct Case {
        std::string url;
        std::int64_t limit;
        bool accepted;
    };
    // The limit is inclusive: 4000 bytes pass at 4000 and fail at 3999. The stalled row delivers
    // just 10 bytes, so its refusal has to come from the declared length, while nolength and
    // chunked are refused by counting what arrives. The two file rows share one address, so the
    // refused one must come first: a cache left by the accepted one could answer it.
    const Case cases[] = {
        // Each address its own, so that no channel cache of an earlier case answers.
        {provider().url("/sized.m3u?case=1"), 4000, true},
        {provider().url("/sized.m3u?case=2"), 3999, false},
        {provider().url("/sized.m3u?nolength=1"), 3999, false},
        {provider().url("/sized.m3u?chunked=1"), 3999, false},
        {provider().url("/sized.m3u?stall_after=10"), 3999, false},
        {"file://" + file, 3999, false},
        {"file://" + file, 4000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " limit " + std::to_string(c.limit));
        LoadRun run(c.url, LoadRun::shortTimings(), c.limit);
        const LoadState& f = run.go();
        EXPECT_FALSE(f.isLoading);
        if (c.accepted) {
            EXPECT_FALSE(f.errorText.has_value()) << *f.errorText;
            EXPECT_EQ(f.channels->size(), 3u);
        } else {
            EXPECT_EQ(f.errorText.value_or("(none)"), refused);
            EXPECT_TRUE(f.channels->empty());
        }
    }
}

TEST_F(LoaderTest, GuideAddressPrefersTheOverride) {
    provider().put("withguide.m3u", playlistOfSize(1000));
    provider().put("noguide.m3u", "#EXTM3U\n#EXTINF:-1,One\nhttp://h/1.ts\n");
    struct Case {
        std::optional<std::string> override;
        const char* path;
        std::vector<std::string> guides;
    };
    // An empty override counts as none, so the playlist's own address is used. With neither an
    // override nor a playlist address no guide is started, which is the empty list in the fourth
    // row.
    const Case cases[] = {
        {"http://127.0.0.1:1/mine.xml", "/withguide.m3u", {"http://127.0.0.1:1/mine.xml"}},
        {"", "/withguide.m3u", {"http://127.0.0.1:1/header.xml"}},
        {std::nullopt, "/withguide.m3u", {"http://127.0.0.1:1/header.xml"}},
        {"", "/noguide.m3u", {}},
        {"http://127.0.0.1:1/mine.xml", "/noguide.m3u", {"http://127.0.0.1:1/mine.xml"}},
    };
    for (const Case& c : cases) {
        // Several rows load the same address; without this the later ones could be answered from
        // the cache and not from the playlist.
        clearChannelCaches();
        if (c.override) {
            platform::settings().setString(kOverrideKey, *c.override);
        } else {
            platform::settings().remove(kOverrideKey);
        }
        LoadRun run(provider().url(c.path));
        EXPECT_FALSE(run.go().errorText.has_value()) << c.path;
        EXPECT_EQ(run.guides, c.guides) << c.path << " override " << c.override.value_or("-");
    }
}

// A load outlives its loader: the download goes on and fills the cache for a later load, but
// nothing is reported and no guide begins.
TEST_F(LoaderTest, DestroyedLoaderStartsNoGuideButStillWritesTheCache) {
    provider().put("slow.m3u", playlistOfSize(1000));
    const std::string url = provider().url("/slow.m3u?delay_head=300");
    LoadRun run(url);
    run.task = run.loader->_fetchM3UOnce();
    // The head is held back 300 ms, so the load is still waiting when the loader goes; a finished
    // task would test nothing.
    ASSERT_FALSE(run.task.done());
    // From here on the notification callback would read through an empty loader pointer, so the
    // load must not call it again.
    run.loader.reset();
    ASSERT_TRUE(platform::runUntilDone(run.task, 20000));
    EXPECT_TRUE(run.guides.empty());
    EXPECT_TRUE(run.progress.empty());
    EXPECT_TRUE(spinUntil([&] { return platform::files::exists(cacheFileOf(url)); }));
}

// A load abandoned while its server has stopped sending after the head ends its transfer: it
// does not wait on the server, and it touches nothing.
TEST_F(LoaderTest, AnAbandonedLoadEndsItsStalledTransferAndTouchesNothing) {
    provider().put("stalled.m3u", playlistOfSize(5000));
    // Both ways of announcing a body are tried, as either could leave the reader waiting: 5000
    // bytes declared with 100 sent, and chunks that stop without an end.
    for (const std::string& url : {provider().url("/stalled.m3u?stall_after=100"),
                                   provider().url("/stalled.m3u?stall_after=100&chunked=1")}) {
        LoadRun run(url);
        run.task = run.loader->_fetchM3UOnce();
        // The first notification shows that part of the body has arrived, so the load is abandoned
        // in the middle of the transfer and not before the head.
        ASSERT_TRUE(spinUntil([&] { return !run.progress.empty(); })) << url;
        const std::size_t notified = run.progress.size();
        // Unlike destroying the loader, which lets the load finish and write its cache, this ends
        // the transfer. The loader itself stays, so the fields can be checked: they keep the state
        // of a load still going on.
        run.loader->abandon();
        EXPECT_TRUE(platform::runUntilDone(run.task, 10000)) << "still waiting on " << url;
        EXPECT_EQ(run.progress.size(), notified) << url;
        EXPECT_TRUE(run.loader->fields().isLoading) << url;
        EXPECT_FALSE(run.loader->fields().errorText.has_value()) << url;
        EXPECT_FALSE(platform::files::exists(cacheFileOf(url))) << url;
        EXPECT_TRUE(run.guides.empty()) << url;
    }
}

TEST_F(LoaderTest, RetryStartsOverAndLoads) {
    const std::string url = provider().url("/later.m3u");
    LoadRun run(url);
    // The file doesn't exist yet, so this load fails; a failed load leaves no cache, and the retry
    // has to fetch the list.
    ASSERT_TRUE(run.go().errorText.has_value());
    provider().put("later.m3u", playlistOfSize(1000));
    run.progress.clear();
    bool sawReset = false;
    CatalogueLoader::Options options;
    options.timings = LoadRun::shortTimings();
    options.startGuide = [&](const std::string& address) { run.guides.push_back(address); };
    run.loader = std::make_unique<CatalogueLoader>(
        url,
        [&] {
            const LoadState& f = run.loader->fields();
            // Latched with ||, because later notifications no longer match and would overwrite the
            // finding.
            sawReset = sawReset || (f.isLoading && !f.errorText && f.loadProgress == 0);
        },
        options);
    run.loader->retry();
    // Checked before the main loop runs again, so retry() has to notify about the reset state
    // during the call itself.
    EXPECT_TRUE(sawReset);
    ASSERT_TRUE(spinUntil([&] { return !run.loader->fields().isLoading; }));
    EXPECT_FALSE(run.loader->fields().errorText.has_value());
    EXPECT_EQ(run.loader->fields().liveCount, 2);
    EXPECT_EQ(run.guides, std::vector<std::string>{"http://127.0.0.1:1/header.xml"});
}

// A title, style or script is dropped with its content, in upper or lower case, but a title that
// isn't closed keeps its text, and header isn't mistaken for head. User and password in a stream
// address are replaced by ***, since the detail becomes part of the error text.
TEST(ServerErrorDetail, StripsTagsAndSpacesAndCuts) {
    struct Case {
        std::string body;
        std::string detail;
    };
    // Tags turn into spaces and runs of white space, no-break spaces included, into one, so
    // "a<b>c" gives "a c"; a < followed by a space starts no tag. The text is cut after 160 UTF-16
    // units and gets … behind it. In the last row 150 letters and one space make 151, four emoji
    // of two units each bring 159, and the fifth would pass 160, so it is left out whole and not
    // split.
    const Case cases[] = {
        {"", ""},
        {"<html>\n<body>  <h1>Not\tFound</h1>\n</body></html>", "Not Found"},
        {"a<b>c", "a c"},
        // The title and what else the page does not show are not its text.
        {"<html><head><title>404 Not Found</title></head><body><h1>404 Not Found</h1>"
         "</body></html>",
         "404 Not Found"},
        {"<HTML><HEAD><TITLE>Oops</TITLE><STYLE>p{}</STYLE></HEAD><p>Gone</p>"
         "<script>x<1</script>!",
         "Gone !"},
        {"<title>Left open", "Left open"},
        {"<header>Top</header>", "Top"},
        {"a < b", "a < b"},
        {"x\xC2\xA0\xC2\xA0y\r\n z", "x y z"},
        {"see http://h/live/user/secret/1.ts", "see http://h/live/***/***//1.ts"},
        {std::string(160, 'a'), std::string(160, 'a')},
        {std::string(161, 'a'), std::string(160, 'a') + "…"},
        {std::string(170, 'a') + "ş", std::string(160, 'a') + "…"},
        {"<p>" + std::string(159, 'b') + "ğğ</p>", std::string(159, 'b') + "ğ…"},
        // A character outside the BMP counts two units.
        {std::string(150, 'c') + std::string(6, ' ') +
             "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
         std::string(150, 'c') + " \U0001F600\U0001F600\U0001F600\U0001F600…"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(serverErrorDetail(c.body), c.detail) << c.body;
    }
}

TEST(BuildErrorMsg, ChoosesByKind) {
    const std::string connection = base::t("connection_error");
    struct Case {
        HttpError error;
        std::string message;
    };
    // Four kinds have a fixed message and ignore the text. The others add the first line of the
    // text, trimmed, and nothing when that line is blank. The limit is 120 UTF-16 units: 100
    // letters and ten emoji of two units fill it exactly, so the eleventh is dropped and … added.
    const Case cases[] = {
        {{HttpErrorKind::Tls, 0, "x"}, base::t("ssl_error")},
        {{HttpErrorKind::Timeout, 0, "x"}, base::t("timeout_error")},
        {{HttpErrorKind::Network, 0, "x"}, base::t("socket_error")},
        {{HttpErrorKind::BadUrl, 0, "x"}, base::t("format_error")},
        {{HttpErrorKind::Other, 0, ""}, connection},
        {{HttpErrorKind::Other, 0, "  \nsecond"}, connection},
        {{HttpErrorKind::Other, 0, " first \nsecond"}, connection + "\n(first)"},
        {{HttpErrorKind::Other, 0, std::string(120, 'e')},
         connection + "\n(" + std::string(120, 'e') + ")"},
        {{HttpErrorKind::Other, 0, std::string(121, 'e')},
         connection + "\n(" + std::string(120, 'e') + "…)"},
        {{HttpErrorKind::Other, 0,
          std::string(100, 'e') + "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                                  "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"},
         connection + "\n(" + std::string(100, 'e') +
             "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
             "\U0001F600\U0001F600…)"},
        {{HttpErrorKind::Other, 0, "failed: http://h/live/user/secret/1.ts"},
         connection + "\n(failed: http://h/live/***/***//1.ts)"},
        {{HttpErrorKind::Http, 502, "HTTP status 502"}, connection + "\n(HTTP status 502)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_buildErrorMsg(c.error), c.message) << c.error.text;
    }
}

// ---- panel ----

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
        clearChannelCaches();
        // The provider lives for the whole suite, so a list file left by another test would show
        // up in this one's panel.
        std::filesystem::remove_all(provider().root() + "/panel");
    }
    static void SetUpTestSuite() { s_provider = new testing::Provider(); }
    static void TearDownTestSuite() {
        delete s_provider;
        s_provider = nullptr;
    }
    const testing::Provider& provider() const { return *s_provider; }
    // Joins server, user and password with :::, the form of a panel address that the loader splits
    // again. The parts go in unencoded.
    std::string profile(const std::string& user = "u", const std::string& pass = "p") const {
        return "xtream://" + provider().url("") + ":::" + user + ":::" + pass;
    }
    // Ids come as numbers and as strings, and both have to match: category 7 is a number in its
    // list and "7" in the stream. Category 1 comes twice, and the later name, Haberler, is the one
    // the records get.
    void putFullPanel() const {
        provider().put("panel/account.json",
                       R"({"user_info":{"auth":1,"status":"Active","exp_date":"1800000000",)"
                       R"("max_connections":2,"active_cons":"0"}})");
        provider().put("panel/get_live_categories.json",
                       R"([{"category_id":"1","category_name":"Haber"},)"
                       R"({"category_id":"1","category_name":"Haberler"}])");
        provider().put("panel/get_vod_categories.json",
                       R"([{"category_id":7,"category_name":"Filmler"}])");
        provider().put("panel/get_series_categories.json", R"([{"category_id":"9"}])");
        provider().put("panel/get_live_streams.json",
                       R"([{"category_id":"1","stream_id":11,"name":"Türkçe Haber",)"
                       R"("epg_channel_id":"trt.tr","stream_icon":"http://i/1.png"},)"
                       R"({"category_id":"404","stream_id":"12","name":" Spor ",)"
                       R"("epg_channel_id":null}])");
        provider().put("panel/get_vod_streams.json",
                       R"([{"category_id":"7","stream_id":21,"name":"Film","stream_icon":"",)"
                       R"("container_extension":"mkv"},{"stream_id":22,"name":"Eski"}])");
        provider().put("panel/get_series.json",
                       R"([{"category_id":9,"series_id":31,"name":"Dizi","cover":"http://c"},)"
                       R"({"id":32,"name":"Öteki"}])");
    }

    static testing::Provider* s_provider;
};
testing::Provider* PanelTest::s_provider = nullptr;

TEST_F(PanelTest, BuildsRecordsCountsAndFigures) {
    putFullPanel();
    // Served as text/html without a charset, as many panels do: names are still UTF-8.
    provider().put("panel/content_type", "text/html");
    // Only a properly encoded query carries this user name and password.
    provider().put("panel/accounts.json", R"([{"username":"a&b=c","password":"p #+"}])");
    const std::string user = "a&b=c";
    const std::string pass = "p #+";
    const std::string server = provider().url("");
    const std::string url = profile(user, pass);

    LoadRun run(url);
    const LoadState& f = run.go();
    ASSERT_FALSE(f.errorText.has_value()) << *f.errorText;
    const std::string base = server;
    // Live channels come first, then films, then series. Where data is absent a default steps in:
    // category 404 is unknown, so Spor falls under Live; the film without an extension gets .mp4;
    // Öteki has no series_id, so its id is used. Dizi differs: category 9 exists without a name,
    // and the result is empty, not Series. Series are placeholders without an address.
    const std::vector<ChannelRecord> expected = {
        {{"name", "Türkçe Haber"},
         {"tvgName", "Türkçe Haber"},
         {"tvgId", "trt.tr"},
         {"url", base + "/live/a&b=c/p #+/11.ts"},
         {"logo", "http://i/1.png"},
         {"category", "Haberler"},
         {"type", "Live"}},
        {{"name", " Spor "},
         {"tvgName", " Spor "},
         {"tvgId", ""},
         {"url", base + "/live/a&b=c/p #+/12.ts"},
         {"logo", ""},
         {"category", "Live"},
         {"type", "Live"}},
        {{"name", "Film"},
         {"tvgName", "Film"},
         {"tvgId", ""},
         {"url", base + "/movie/a&b=c/p #+/21.mkv"},
         {"logo", ""},
         {"category", "Filmler"},
         {"type", "Movie"}},
        {{"name", "Eski"},
         {"tvgName", "Eski"},
         {"tvgId", ""},
         {"url", base + "/movie/a&b=c/p #+/22.mp4"},
         {"logo", ""},
         {"category", "Movie"},
         {"type", "Movie"}},
        {{"name", "Dizi"},
         {"tvgName", "Dizi"},
         {"url", ""},
         {"logo", "http://c"},
         {"category", ""},
         {"type", "Series"},
         {"seriesId", "31"},
         {"placeholder", "true"}},
        {{"name", "Öteki"},
         {"tvgName", "Öteki"},
         {"url", ""},
         {"logo", ""},
         {"category", "Series"},
         {"type", "Series"},
         {"seriesId", "32"},
         {"placeholder", "true"}},
    };
    EXPECT_EQ(dump(*f.channels), dump(expected));
    EXPECT_EQ(f.liveCount, 2);
    EXPECT_EQ(f.movieCount, 2);
    EXPECT_EQ(f.seriesCount, 2);
    EXPECT_TRUE(f.listValid);
    EXPECT_FALSE(f.isLoading);
    // The account takes the first 0.05 and the three lists share the other 0.95, which gives about
    // 0.05, 0.367, 0.683 and 1. The two further values of 1 come from finishing the load.
    const std::vector<double> steps = {0.05, 0.05 + 0.95 / 3, 0.05 + 0.95 * 2 / 3, 1.0, 1.0, 1.0};
    ASSERT_EQ(run.progress.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(run.progress[i], steps[i], 1e-9) << i;
    }
    auto& store = platform::settings();
    EXPECT_EQ(store.getString(catalogue::kXtreamMaxConnectionsKey), "2");
    EXPECT_EQ(store.getString(catalogue::kXtreamActiveConsKey), "0");
    EXPECT_EQ(store.getString(catalogue::kXtreamExpDateKey), "1800000000");
    EXPECT_EQ(store.getString(catalogue::kXtreamStatusKey), "Active");

    const std::string guide = catalogue::xtreamGuideUrl(server, user, pass);
    EXPECT_EQ(run.guides, std::vector<std::string>{guide});
    // The cache records the panel's guide, so a later cache hit starts it too.
    ASSERT_TRUE(spinUntil([&] { return platform::files::exists(cacheFileOf(url)); }));
    LoadRun again(url);
    const LoadState& cached = again.go();
    EXPECT_EQ(dump(*cached.channels), dump(expected));
    EXPECT_EQ(again.guides, std::vector<std::string>{guide});

    // With an override the guide comes from it, on a network load and on a cache hit.
    platform::settings().setString(kOverrideKey, "http://127.0.0.1:1/mine.xml");
    // The order makes the two paths: the first pass clears the cache and loads from the panel, and
    // the cache it writes serves the second. The wait at the end of the pass makes sure it is
    // there.
    for (bool clear : {true, false}) {
        if (clear) {
            clearChannelCaches();
        }
        LoadRun withOverride(url);
        EXPECT_FALSE(withOverride.go().errorText.has_value());
        EXPECT_EQ(withOverride.guides, std::vector<std::string>{"http://127.0.0.1:1/mine.xml"});
        ASSERT_TRUE(spinUntil([&] { return platform::files::exists(cacheFileOf(url)); }));
    }
}

TEST_F(PanelTest, FailedListsLeaveTheOthers) {
    putFullPanel();
    // Unreadable films give no films, and an object in place of the category list leaves the live
    // channels with the default category; neither ends the load.
    provider().put("panel/get_vod_streams.json", "not json");
    provider().put("panel/get_live_categories.json", R"({"error":"busy"})");
    // A list whose second item is no object keeps the item read before it.
    provider().put("panel/get_series.json", R"([{"series_id":1,"name":"A"},5,{"id":3}])");
    LoadRun run(profile());
    const LoadState& f = run.go();
    ASSERT_FALSE(f.errorText.has_value()) << *f.errorText;
    EXPECT_EQ(f.liveCount, 2);
    EXPECT_EQ(f.movieCount, 0);
    EXPECT_EQ(f.seriesCount, 1);
    // Two live channels and series A; the item with id 3 is lost because reading stops at the 5
    // before it.
    ASSERT_EQ(f.channels->size(), 3u);
    EXPECT_EQ((*f.channels)[0].get("category"), "Live");
    EXPECT_EQ((*f.channels)[2].get("name"), "A");
}

// Members nested deeper than any panel sends are unreadable, like a damaged item.
TEST_F(PanelTest, DeeplyNestedMembersEndTheirListAsDamaged) {
    // 200000 open brackets and as many closing ones form valid JSON, so what is tested is the
    // depth alone. A reader that descends without a limit could run out of stack here.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    putFullPanel();
    provider().put(
        "panel/get_live_categories.json",
        R"([{"category_id":"1","category_name":"Haber"},{"category_name":)" + deep + "}]");
    provider().put("panel/get_series.json",
                   R"([{"series_id":1,"name":"A"},{"name":)" + deep + R"(},{"id":3}])");
    LoadRun run(profile());
    const LoadState& f = run.go();
    ASSERT_FALSE(f.errorText.has_value()) << *f.errorText;
    EXPECT_EQ(f.liveCount, 2);
    EXPECT_EQ(f.seriesCount, 1);
    ASSERT_EQ(f.channels->size(), 5u);
    // Haber was read before the damaged member, yet the channel falls back to Live: a damaged
    // category list is dropped whole, whereas the series list keeps A.
    EXPECT_EQ((*f.channels)[0].get("category"), "Live");
}

TEST_F(PanelTest, AccountAndCatalogueFailures) {
    const std::string auth = base::t("xtream_auth_error");
    struct Case {
        const char* label;
        std::optional<std::string> account;  // panel/account.json; none: a 404
        bool withLists;
        std::string url;  // empty: the provider's panel
        std::string message;
    };
    // The account is judged before the lists: without a usable user_info, or with auth 0 as number
    // or string, the result is the sign-in error, even when the status says Active. Once it is
    // accepted and the lists are empty, the status decides: Expired gives the inactive message,
    // Active or no status the one for an empty list. The last two rows name another server, so
    // they fail before an account is read.
    const Case cases[] = {
        {"not an xtream address", std::nullopt, false, "xtream://only-server", auth},
        {"account 404", std::nullopt, false, "", auth},
        {"no user_info", R"({"server_info":{}})", false, "", auth},
        {"null user_info", R"({"user_info":null})", false, "", auth},
        // Wrong credentials: a 200 answer whose account is refused.
        {"auth 0", R"({"user_info":{"auth":0}})", false, "", auth},
        {"auth \"0\", active", R"({"user_info":{"auth":"0","status":"Active"}})", false, "", auth},
        {"account not JSON", "<html>", false, "",
         base::t("connection_error") + "\n(Account answer is not JSON)"},
        {"account nested too deep",
         R"({"user_info":{"status":)" + std::string(200000, '[') + std::string(200000, ']') + "}}",
         false, "", base::t("connection_error") + "\n(Account answer is not JSON)"},
        {"expired, empty lists", R"({"user_info":{"status":"Expired","exp_date":"1"}})", false, "",
         base::t("xtream_account_inactive")},
        {"active, empty lists", R"({"user_info":{"status":"Active"}})", false, "",
         base::t("empty_channel_list")},
        {"no status, empty lists", R"({"user_info":{}})", false, "", base::t("empty_channel_list")},
        {"refused", std::nullopt, false, "xtream://http://127.0.0.1:1:::u:::p",
         base::t("socket_error")},
        {"malformed server", std::nullopt, false, "xtream://no server:::u:::p",
         base::t("format_error")},
    };
    for (const Case& c : cases) {
        // Called by hand because the rows share one test: each needs an empty panel folder,
        // settings without old figures and no cache.
        SetUp();
        if (c.account) {
            provider().put("panel/account.json", *c.account);
        }
        for (const char* list : {"get_live_streams", "get_vod_streams", "get_series"}) {
            provider().put(std::string("panel/") + list + ".json", "[]");
        }
        LoadRun run(c.url.empty() ? profile() : c.url);
        const LoadState& f = run.go();
        EXPECT_FALSE(f.isLoading) << c.label;
        EXPECT_EQ(f.errorText.value_or("(none)"), c.message) << c.label;
        EXPECT_TRUE(run.guides.empty()) << c.label;
        EXPECT_FALSE(platform::files::exists(cacheFileOf(run.loader->url()))) << c.label;
    }
    // The figures of an expired account are stored all the same.
    SetUp();
    provider().put("panel/account.json", R"({"user_info":{"status":"Expired","exp_date":5}})");
    LoadRun run(profile());
    // SetUp() removed the list files, so this load finds no channels; the account figures must be
    // stored regardless.
    run.go();
    EXPECT_EQ(platform::settings().getString(catalogue::kXtreamStatusKey), "Expired");
    EXPECT_EQ(platform::settings().getString(catalogue::kXtreamExpDateKey), "5");
    // A figure the panel left out is stored as empty text, not skipped.
    EXPECT_EQ(platform::settings().getString(catalogue::kXtreamMaxConnectionsKey), "");
}

}  // namespace
}  // namespace valdora::catalogue
