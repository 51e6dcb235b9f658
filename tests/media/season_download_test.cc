// The season download against the test provider: the selection, the confirmation's count, the
// episodes one after another, cancel, failures, the summary and the wake lock.
#include "app/media/season_download.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/base/app_notifiers.h"
#include "app/media/download_records.h"
#include "app/media/download_wake_lock.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "platform/task.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::media {
namespace {

using catalogue::ChannelRecord;
using platform::encoding::sha256Hex;

constexpr std::size_t kEpisodeSize = 200'000;

// Byte i is (i * 31 + n * 7) mod 256. Episode 1 begins 7, 38, 69 and episode 2 begins 14, 45, 76,
// so the episodes of these tests differ at each position and a swapped file changes the hash.
std::string episodeBytes(int n, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(n) * 7) % 256);
    }
    return bytes;
}

// What the hooks saw.
struct Seen {
    std::vector<std::string> nothingLeft;
    std::vector<std::string> confirmations;
    std::vector<int> positions;
    std::vector<SeasonSummary> summaries;
    int progressOpened = 0;
    int progressClosed = 0;
    std::shared_ptr<SeasonDownload> season;
};

// Runs the real season download against a local provider and records what reaches the screen.
// hooks() builds the callbacks that write into `seen`, runSeason() drives the coroutine to its
// end, and a test then compares `seen`, the files under m_dir and the download records. A test
// that runs a second season resets `seen` in between, while files and records stay.
class SeasonDownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_provider = std::make_unique<testing::Provider>();
        for (int n = 1; n <= 3; ++n) {
            s_provider->put("series/s1/" + std::to_string(n) + ".mp4",
                            episodeBytes(n, kEpisodeSize));
        }
        s_provider->put("series/s2/1.mp4", episodeBytes(9, 20'000));
    }
    static void TearDownTestSuite() { s_provider.reset(); }

    // The settings database and the downloads folder both lie under this test's directory. The
    // lookup copies the path instead of reading the fixture, and the language is fixed because the
    // tests compare whole English sentences.
    void SetUp() override {
        m_dir = testing::makeTempDir("season");
        platform::useSettingsStore(platform::SettingsStore::open(m_dir + "/settings.db"));
        setDownloadsDirLookup([dir = m_dir] { return dir; });
        base::appLanguage().set("en");
    }
    // Whichever way a test ended its season, by finishing, failing, cancelling or declining, no
    // download may stay active and no wake lock may stay held.
    void TearDown() override {
        setDownloadsDirLookup({});
        EXPECT_TRUE(activeDownloads().value()->empty());
        EXPECT_EQ(wakeLockCount(), 0);
    }

    // An empty name leaves the key out instead of storing an empty string. seasonEpisodeTitle
    // treats the two differently: a missing name becomes the show title with a number, an empty
    // one stays empty.
    static ChannelRecord episode(const std::string& name, const std::string& path) {
        if (name.empty()) {
            return ChannelRecord{{"url", s_provider->url(path)}, {"type", "Series"}};
        }
        return ChannelRecord{{"name", name}, {"url", s_provider->url(path)}, {"type", "Series"}};
    }
    static std::vector<ChannelRecord> seasonOne() {
        return {episode("Show S01E01", "/series/s1/1.mp4"),
                episode("Show S01E02", "/series/s1/2.mp4"),
                episode("Show S01E03", "/series/s1/3.mp4")};
    }

    // Hooks that answer the confirmation with `answer` and record everything else;
    // `onProgress` runs at each progress change with the season's state.
    SeasonDownloadHooks hooks(std::optional<bool> answer = true,
                              std::function<void(SeasonDownload&)> onProgress = {}) {
        SeasonDownloadHooks h;
        h.mounted = [] { return true; };
        h.showNothingLeft = [this](const std::string& text) { seen.nothingLeft.push_back(text); };
        h.confirm = [this, answer](const std::string&, const std::string& text) {
            seen.confirmations.push_back(text);
            // The answer goes in as a parameter because a coroutine copies its parameters into its
            // frame. A capture would live in the lambda object, a temporary that is gone once this
            // statement ends, while the task may still run.
            return [](std::optional<bool> a) -> platform::Task<std::optional<bool>> {
                co_return a;
            }(answer);
        };
        h.openProgress = [this, onProgress](std::shared_ptr<SeasonDownload> season) {
            ++seen.progressOpened;
            seen.season = season;
            m_positionListener =
                season->position.listen([this](int i) { seen.positions.push_back(i); });
            // listen() reports changes only, so the position already set at opening has to be
            // added by hand.
            seen.positions.push_back(season->position.value());
            // The handler gets a plain pointer. A shared one, stored with a listener of the
            // season's own notifier, could keep the season alive through itself.
            SeasonDownload* raw = season.get();
            m_progressListener =
                season->progress->listen([raw, onProgress](const DownloadProgress&) {
                    if (onProgress) {
                        onProgress(*raw);
                    }
                });
        };
        h.closeProgress = [this] { ++seen.progressClosed; };
        h.showSummary = [this](SeasonSummary summary) {
            seen.summaries.push_back(std::move(summary));
            return []() -> platform::Task<void> { co_return; }();
        };
        h.engineContext.mounted = [] { return true; };
        return h;
    }

    // The season number is fixed at "1", so labels read "Show · SEASON 1" whatever the episodes
    // are. A failed ASSERT leaves just this helper, and the checks in the calling test still run.
    void runSeason(SeasonDownloadHooks h, std::vector<ChannelRecord> episodes,
                   const std::string& showTitle = "Show") {
        auto task = media::_downloadSeasonToDisk(std::move(h), std::move(episodes), "1", showTitle);
        ASSERT_TRUE(platform::runUntilDone(task, 60000));
    }

    std::string file(const std::string& name) const { return m_dir + "/Valdora IPTV/" + name; }
    // Asks the download records and not the disk: a cancelled episode has a partial file and still
    // gives false. The lookup uses the provider's full address, the same one episode() puts into
    // the record.
    bool downloaded(const std::string& path) {
        auto task = _isUrlDownloaded(s_provider->url(path));
        EXPECT_TRUE(platform::runUntilDone(task));
        return task.result();
    }

    static inline std::unique_ptr<testing::Provider> s_provider;
    std::string m_dir;
    Seen seen;
    // Declared after `seen`, so both connections are dropped before the lists their handlers write
    // to and before the season held there.
    platform::Notifier<int>::Connection m_positionListener;
    ProgressNotifier::Connection m_progressListener;
};

TEST_F(SeasonDownloadTest, AWholeSeasonDownloadsByteExactOneAfterAnother) {
    int on = 0;
    int off = 0;
    // The hooks refer to local counters, so they are removed again right after the run.
    setWakeLockHooks({[&] { ++on; }, [&] { ++off; }});
    runSeason(hooks(), seasonOne());
    setWakeLockHooks({});

    EXPECT_EQ(seen.confirmations,
              std::vector<std::string>{
                  "3 episodes will be downloaded one after another: Show · SEASON 1. They take up "
                  "space on the device, and it is best to keep the app open while downloading."});
    EXPECT_EQ(seen.positions, (std::vector<int>{1, 2, 3}));
    for (int n = 1; n <= 3; ++n) {
        const std::string name = "Show S01E0" + std::to_string(n) + ".mp4";
        EXPECT_EQ(sha256Hex(testing::readAll(file(name))), sha256Hex(episodeBytes(n, kEpisodeSize)))
            << name;
        EXPECT_TRUE(downloaded("/series/s1/" + std::to_string(n) + ".mp4"));
    }
    EXPECT_EQ(seen.progressOpened, 1);
    EXPECT_EQ(seen.progressClosed, 1);
    ASSERT_EQ(seen.summaries.size(), 1u);
    EXPECT_EQ(seen.summaries[0].text, "3/3 episodes downloaded.");
    EXPECT_EQ(seen.summaries[0].label, "Show · SEASON 1");
    EXPECT_FALSE(seen.summaries[0].anyFailed);
    // One hold for the whole season, taken before the first episode and let go after the last.
    EXPECT_EQ(on, 1);
    EXPECT_EQ(off, 1);

    // Everything is on disk now: a snack bar and no dialog.
    seen = {};
    runSeason(hooks(), seasonOne());
    EXPECT_EQ(seen.nothingLeft,
              std::vector<std::string>{"All episodes of this season are already downloaded."});
    EXPECT_TRUE(seen.confirmations.empty());
}

TEST_F(SeasonDownloadTest, CancelInTheMiddleStopsTheSeasonAndKeepsTheEpisodeResumable) {
    runSeason(hooks(true,
                    [](SeasonDownload& season) {
                        // The cancel waits until episode 2 has reported some bytes, so a partial
                        // file exists. Progress can be empty, hence the check before it is
                        // dereferenced.
                        if (season.position.value() == 2 && season.progress->value() &&
                            *season.progress->value() > 0) {
                            cancelSeasonDownload(season);
                        }
                    }),
              seasonOne());
    EXPECT_EQ(seen.positions, (std::vector<int>{1, 2}));
    EXPECT_TRUE(downloaded("/series/s1/1.mp4"));
    EXPECT_FALSE(downloaded("/series/s1/2.mp4"));
    EXPECT_FALSE(platform::files::exists(file("Show S01E03.mp4")));
    // The dialog was closed by its cancel button: nothing closes it again.
    EXPECT_EQ(seen.progressClosed, 0);
    ASSERT_EQ(seen.summaries.size(), 1u);
    EXPECT_EQ(seen.summaries[0].text, "1/3 episodes downloaded.");
    EXPECT_FALSE(seen.summaries[0].anyFailed);

    auto loading = _loadPendingDownloads();
    ASSERT_TRUE(platform::runUntilDone(loading));
    const std::vector<nlohmann::ordered_json> records = loading.result();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("title", ""), "Show S01E02");
    const std::int64_t partial =
        static_cast<std::int64_t>(testing::readAll(file("Show S01E02.mp4")).size());
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, kEpisodeSize);

    // Cancelled during the first episode: nothing counted, no summary.
    seen = {};
    // Here the first progress change cancels, whatever its value. With 0 done and 0 failed
    // seasonSummaryText gives no text, which is the 0/0 case of the SeasonSummary test below.
    runSeason(hooks(true, [](SeasonDownload& season) { cancelSeasonDownload(season); }),
              {episode("Show S02E01", "/series/s2/1.mp4")});
    EXPECT_TRUE(seen.summaries.empty());
    EXPECT_EQ(seen.progressOpened, 1);
}

TEST_F(SeasonDownloadTest, FailuresAreCountedAndTheLastErrorEndsTheSummary) {
    // Four entries, but a total of 3: the one without an address is left out of the selection.
    // "Bad 1" asks for a file the provider does not have, the nameless one succeeds, and "Bad 2"
    // gets status 503, so 1 is done, 2 failed and the last error is the 503.
    std::vector<ChannelRecord> episodes = {
        episode("Bad 1", "/series/s1/missing.mp4"), episode("", "/series/s1/1.mp4"),
        episode("Bad 2", "/series/s1/1.mp4?status=503"), ChannelRecord{{"name", "No url"}}};
    const std::string log = testing::capturedStderr([&] { runSeason(hooks(), episodes); });
    ASSERT_EQ(seen.summaries.size(), 1u);
    EXPECT_EQ(seen.summaries[0].text,
              "1/3 episodes downloaded.\n2 episodes could not be downloaded.\nBad 2: HTTP 503");
    // The log names each episode that failed.
    for (const std::string title : {"Bad 1", "Bad 2"}) {
        EXPECT_NE(log.find("[Download] sezon bölümü indirilemedi: title=\"" + title + "\"\n"),
                  std::string::npos)
            << log;
    }
    EXPECT_TRUE(seen.summaries[0].anyFailed);
    // An episode without a name is stored under the show title and its place in the selection.
    EXPECT_EQ(sha256Hex(testing::readAll(file("Show 2.mp4"))),
              sha256Hex(episodeBytes(1, kEpisodeSize)));
}

TEST_F(SeasonDownloadTest, NoYesNoDownload) {
    for (std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        seen = {};
        runSeason(hooks(answer), seasonOne());
        EXPECT_EQ(seen.confirmations.size(), 1u);
        EXPECT_EQ(seen.progressOpened, 0);
        EXPECT_TRUE(seen.summaries.empty());
    }
    EXPECT_FALSE(platform::files::exists(file("Show S01E01.mp4")));

    // A screen gone before the selection is done shows nothing at all.
    SeasonDownloadHooks gone = hooks();
    // The hooks still answer yes, so it is the mounted check alone that stops the run.
    gone.mounted = [] { return false; };
    seen = {};
    runSeason(std::move(gone), seasonOne());
    EXPECT_TRUE(seen.confirmations.empty());
    EXPECT_TRUE(seen.nothingLeft.empty());
}

// Both episodes are titled "Episode 1". The first takes the plain file name and the second gets "
// (2)", and the hashes prove that neither overwrote the other.
TEST_F(SeasonDownloadTest, EpisodesOfTheSameNameGetFilesOfTheirOwn) {
    std::vector<ChannelRecord> episodes = {episode("Episode 1", "/series/s1/1.mp4"),
                                           episode("Episode 1", "/series/s2/1.mp4")};
    runSeason(hooks(), episodes);
    ASSERT_EQ(seen.summaries.size(), 1u);
    EXPECT_EQ(seen.summaries[0].text, "2/2 episodes downloaded.");
    EXPECT_EQ(sha256Hex(testing::readAll(file("Episode 1.mp4"))),
              sha256Hex(episodeBytes(1, kEpisodeSize)));
    EXPECT_EQ(sha256Hex(testing::readAll(file("Episode 1 (2).mp4"))),
              sha256Hex(episodeBytes(9, 20'000)));
}

TEST(SeasonSummary, CountsAndTheShortenedError) {
    base::appLanguage().set("en");
    // The leading "Exception: " is removed first, then the text is cut to 120 characters and an
    // ellipsis added. Of the 130 e's 120 remain and the tail is lost; in the "socket: " case the 8
    // characters of the prefix count too, leaving 112 y's.
    const std::string long_error = "Exception: " + std::string(130, 'e') + " Exception: again";
    struct Case {
        int done;
        int failed;
        std::optional<std::string> error;
        std::optional<std::string> text;
        std::optional<std::string> failedTitle = std::nullopt;
    } cases[] = {
        {0, 0, std::nullopt, std::nullopt},
        {0, 0, "Exception: x", std::nullopt},
        {2, 0, std::nullopt, "2/4 episodes downloaded."},
        {1, 1, std::nullopt, "1/4 episodes downloaded.\n1 episodes could not be downloaded."},
        {0, 2, "Exception: HTTP 404 Exception: x",
         "0/4 episodes downloaded.\n2 episodes could not be downloaded.\nHTTP 404 Exception: x"},
        {0, 1, long_error,
         "0/4 episodes downloaded.\n1 episodes could not be downloaded.\n" + std::string(120, 'e') +
             "…"},
        {0, 1, "Exception: HTTP 404",
         "0/4 episodes downloaded.\n1 episodes could not be downloaded.\nShow S01E02: HTTP 404",
         "Show S01E02"},
        {0, 1, "socket: " + std::string(120, 'y'),
         "0/4 episodes downloaded.\n1 episodes could not be downloaded.\nsocket: " +
             std::string(112, 'y') + "…"},
    };
    for (const auto& c : cases) {
        // The text comes from these fields alone, so no download has to run. The total stays 4
        // even where done and failed add up to less, and an error without counts gives no text.
        SeasonDownload season;
        season.total = 4;
        season.done = c.done;
        season.failed = c.failed;
        season.lastError = c.error;
        season.lastFailedTitle = c.failedTitle;
        EXPECT_EQ(seasonSummaryText(season), c.text) << c.done << "/" << c.failed;
    }
    // A name key that is present wins even when empty; only its absence leads to the show title
    // and the number.
    EXPECT_EQ(seasonEpisodeTitle(ChannelRecord{{"name", "E"}}, "Show", 3), "E");
    EXPECT_EQ(seasonEpisodeTitle(ChannelRecord{{"name", ""}}, "Show", 3), "");
    EXPECT_EQ(seasonEpisodeTitle(ChannelRecord{{"url", "u"}}, "Show", 3), "Show 3");
}

}  // namespace
}  // namespace valdora::media
