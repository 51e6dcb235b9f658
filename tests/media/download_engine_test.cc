// The download engine against real servers on the loopback: resumes, retries, cancels and the
// records it keeps; files are compared with their source by SHA-256.
#include "app/media/download_engine.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

using platform::encoding::sha256Hex;

// tests/fixtures/download_peer.py as a child process.
class Peer {
public:
    // Returns only after the child has printed its port: fgets blocks until that line comes, so
    // url() can be used at once.
    Peer() {
        std::vector<std::string> args = {"python3", VALDORA_FIXTURES_DIR "/download_peer.py",
                                         "--watch-stdin"};
        // These pointers reach into the strings of args, which must stay unchanged until the
        // spawn. The list ends with a null pointer, as exec-style calls require.
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        int out = -1;
        GError* error = nullptr;
        // G_SPAWN_DO_NOT_REAP_CHILD leaves the child to be collected by the waitpid in the
        // destructor.
        if (!g_spawn_async_with_pipes(
                nullptr, argv.data(), nullptr,
                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                nullptr, &m_pid, &m_stdin, &out, nullptr, &error)) {
            std::string message = error->message;
            g_error_free(error);
            throw std::runtime_error("download peer could not start: " + message);
        }
        // The stream takes over the descriptor, so the fclose below closes both.
        FILE* stream = fdopen(out, "r");
        char line[64] = {};
        if (!stream || !std::fgets(line, sizeof line, stream) ||
            std::sscanf(line, "PORT %d", &m_port) != 1) {
            throw std::runtime_error("download peer printed no port");
        }
        std::fclose(stream);
    }
    // Waits after the signal so that no zombie is left behind. The write end of the child's stdin
    // stays open until then, because the child runs with --watch-stdin.
    ~Peer() {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        g_spawn_close_pid(m_pid);
        close(m_stdin);
    }
    std::string url(const std::string& pathAndQuery) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + pathAndQuery;
    }

private:
    GPid m_pid = 0;
    int m_stdin = -1;
    int m_port = 0;
};

// The bytes download_peer.py serves for a size.
std::string peerBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The pattern repeats after 251 bytes, so a body joined at the wrong place changes the
        // hash unless it is off by a multiple of 251. Byte 1000 is 247, for example, where a body
        // wrongly started from the beginning would put 0.
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

// A linear congruential generator with a fixed seed, so each run gets the same bytes. The unsigned
// arithmetic wraps modulo 2^32 by definition, and the top byte is taken because the low bits of
// such a generator repeat after short periods.
std::string sourceBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// What the callbacks of one transfer reported, in the order they came. A cancel shows as success
// false with no error, a failure as success false with an error text.
struct Outcome {
    bool finished = false;
    bool success = false;
    std::optional<std::string> error;
    // Starts with the value found when the progress view opens, followed by each change. One
    // reconnect gives {0, 2, 0}: no retry, second attempt, running again.
    std::vector<int> attempts;
    std::vector<DownloadProgress> progress;
    std::vector<std::string> completions;
    std::vector<std::string> snackBars;
};

// The servers and source bytes are shared by the whole suite, while the folder and the settings
// store are new for each test, so files and records do not carry over.
class DownloadEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_source = sourceBytes(300'000);
        s_provider = std::make_unique<testing::Provider>();
        s_provider->put("film.mp4", s_source);
        s_provider->put("small.mkv", s_source.substr(0, 2000));
        s_peer = std::make_unique<Peer>();
    }
    static void TearDownTestSuite() {
        s_provider.reset();
        s_peer.reset();
    }
    void SetUp() override {
        m_dir = testing::makeTempDir("downloads");
        m_folder = m_dir + "/Valdora IPTV";
        platform::useSettingsStore(platform::SettingsStore::open(m_dir + "/settings.db"));
        // The lookup gives the parent folder; the engine puts its files in the "Valdora IPTV"
        // folder below it, which is m_folder.
        setDownloadsDirLookup([dir = m_dir] { return dir; });
        base::appLanguage().set("en");
    }
    // Holds for each test, however its transfers ended: nothing may be left in the active list or
    // keep the wake lock. A test that starts a transfer must therefore see it end before
    // returning.
    void TearDown() override {
        setDownloadsDirLookup({});
        EXPECT_TRUE(activeDownloads().value()->empty());
        EXPECT_EQ(wakeLockCount(), 0);
    }

    // Runs one transfer to its end; `whileRunning` sees the transfer's cancel action.
    Outcome download(
        const std::string& url, const std::string& title = "Film",
        std::function<void(const DownloadProgress&, const std::function<void()>&)> onProgress = {},
        std::function<void(int, const std::function<void()>&)> onAttempt = {}) {
        // The state is shared with the callbacks instead of living on this stack, so a callback
        // that comes after a timed-out wait still finds it.
        auto outcome = std::make_shared<Outcome>();
        auto cancel = std::make_shared<std::function<void()>>();
        // The connections are owned through the openProgress closure, so they outlast the call
        // that makes them.
        auto connections = std::make_shared<std::vector<platform::Notifier<int>::Connection>>();
        auto progressConnections = std::make_shared<std::vector<ProgressNotifier::Connection>>();
        DownloadContext context;
        context.mounted = [] { return true; };
        context.openProgress = [outcome, connections, progressConnections, onProgress, onAttempt,
                                cancel](std::shared_ptr<DownloadTransfer> transfer,
                                        std::function<void()> cancelAction) {
            *cancel = cancelAction;
            // Recorded by hand because listen reports changes, not the present value. A transfer
            // without a retry thus gives {0}, and onAttempt is not called for this first value.
            outcome->attempts.push_back(transfer->attempt.value());
            connections->push_back(transfer->attempt.listen([outcome, onAttempt, cancel](int n) {
                outcome->attempts.push_back(n);
                if (onAttempt) {
                    onAttempt(n, *cancel);
                }
            }));
            progressConnections->push_back(transfer->progress->listen(
                [outcome, onProgress, cancel](const DownloadProgress& p) {
                    outcome->progress.push_back(p);
                    if (onProgress) {
                        onProgress(p, *cancel);
                    }
                }));
        };
        context.showComplete = [outcome](const std::string& name) {
            outcome->completions.push_back(name);
        };
        context.showError = [outcome](const std::string& text) {
            outcome->snackBars.push_back(text);
        };
        DownloadOptions options;
        options.onDone = [outcome](bool ok, std::optional<std::string> error) {
            // A transfer must report its end exactly once, whether it completes, fails or is
            // cancelled.
            EXPECT_FALSE(outcome->finished) << "onDone called twice";
            outcome->finished = true;
            outcome->success = ok;
            outcome->error = std::move(error);
        };
        auto task = _downloadVodToDisk(context, title, "Movie", url, std::move(options));
        EXPECT_TRUE(platform::runUntilDone(task, 30000));
        EXPECT_TRUE(outcome->finished);
        return *outcome;
    }

    std::string file(const std::string& name = "Film.mp4") const { return m_folder + "/" + name; }
    // The raw text of the pending list, which tells two states apart: "" means no list was ever
    // written, "[]" means a record was added and later removed.
    std::string pending() const {
        return platform::settings().getString(kPendingDownloadsKey).value_or("");
    }
    bool downloaded(const std::string& url) {
        auto task = _isUrlDownloaded(url);
        EXPECT_TRUE(platform::runUntilDone(task));
        return task.result();
    }
    // Sets up what an interrupted transfer leaves: the file and the record that ties it to its
    // address. Without the record the engine would take the file for a foreign one and write to
    // "Film (2).mp4" instead.
    void leavePartial(const std::string& url, const std::string& bytes,
                      const std::string& name = "Film.mp4") {
        ASSERT_TRUE(platform::files::ensureDir(m_folder));
        testing::writeAll(file(name), bytes);
        auto task = _savePendingDownload("1", file(name), "Film", "Movie", url);
        // Read without running the loop, so this relies on the save being finished when the call
        // returns.
        task.result();
    }

    static inline std::string s_source;
    static inline std::unique_ptr<testing::Provider> s_provider;
    static inline std::unique_ptr<Peer> s_peer;
    std::string m_dir;
    std::string m_folder;
};

// After a range request, a 206 is appended only if its start equals the offset. A start of 0 is
// the whole file and rewrites it, while another start, a missing header or an unreadable one
// restarts. A 416 completes only when the total equals the offset: 10 bytes held of 10 is done,
// while 8 or 12 of 10 restarts. With nothing held there is no range to give up, so a 416 fails.
TEST(DownloadPlan, StatusAndContentRangeDecideHowTheFileIsWritten) {
    struct Case {
        // Bytes already on disk, which is also where the requested range begins.
        std::int64_t offset;
        int status;
        const char* contentRange;
        ResponsePlan plan;
    } cases[] = {
        {0, 200, "", ResponsePlan::Rewrite},
        {0, 206, "bytes 0-9/10", ResponsePlan::Rewrite},
        {0, 206, "", ResponsePlan::Rewrite},
        {0, 416, "bytes */10", ResponsePlan::Fail},
        {0, 404, "", ResponsePlan::Fail},
        {5, 206, "bytes 5-9/10", ResponsePlan::Append},
        {5, 206, "bytes 0-9/10", ResponsePlan::Rewrite},
        {5, 206, "bytes 3-9/10", ResponsePlan::Restart},
        {5, 206, "", ResponsePlan::Restart},
        {5, 206, "bytes 5-x/10", ResponsePlan::Restart},
        {5, 200, "", ResponsePlan::Rewrite},
        {10, 416, "bytes */10", ResponsePlan::Complete},
        {12, 416, "bytes */10", ResponsePlan::Restart},
        {8, 416, "bytes */10", ResponsePlan::Restart},
        {10, 416, "", ResponsePlan::Restart},
        {5, 500, "", ResponsePlan::Fail},
        {5, 304, "", ResponsePlan::Fail},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(planResponse(c.offset, c.status, c.contentRange), c.plan)
            << c.offset << " " << c.status << " " << c.contentRange;
    }
}

// The fraction is rounded to the nearest whole percent: 0.005 is 0.5 percent and shows as 1, while
// 0.0049 shows as 0. The language decides on which side the sign stands and whether a space parts
// it from the number.
TEST(DownloadTexts, PercentAndStatusLineFollowTheLanguage) {
    struct Case {
        double fraction;
        const char* language;
        const char* expected;
    } cases[] = {
        {0.42, "tr", "%42"}, {0.42, "de", "42 %"}, {0.42, "en", "42%"}, {0.42, "fr", "42%"},
        {0.005, "en", "1%"}, {0.0049, "en", "0%"}, {1.0, "tr", "%100"}, {0.0, "de", "0 %"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_pctText(c.fraction, c.language), c.expected) << c.fraction << c.language;
    }
    base::appLanguage().set("en");
    EXPECT_EQ(downloadStatusText(0, std::nullopt), "Downloading...");
    EXPECT_EQ(downloadStatusText(0, 0.5), "50%");
    // A running reconnect takes precedence over a known fraction.
    EXPECT_EQ(downloadStatusText(2, 0.5), "Connection lost, reconnecting (2/4)");
}

TEST_F(DownloadEngineTest, CleanDownloadGivesTheSourceBytesAndTheRecords) {
    int on = 0;
    int off = 0;
    setWakeLockHooks({[&] { ++on; }, [&] { ++off; }});
    std::string url = s_provider->url("/film.mp4?token=a");
    Outcome out = download(url);
    // The hooks refer to this test's locals, so they are cleared before the first ASSERT that
    // could leave the function early.
    setWakeLockHooks({});
    EXPECT_TRUE(out.success);
    EXPECT_EQ(out.error, std::nullopt);
    EXPECT_EQ(sha256Hex(testing::readAll(file())), sha256Hex(s_source));
    EXPECT_EQ(out.completions, std::vector<std::string>{"Film.mp4"});
    EXPECT_TRUE(out.snackBars.empty());
    ASSERT_FALSE(out.progress.empty());
    EXPECT_EQ(out.progress.back(), 1.0);
    // The record was written at the start and removed on completion, so an empty list remains
    // rather than no list.
    EXPECT_EQ(pending(), "[]");
    EXPECT_TRUE(downloaded(url));
    EXPECT_EQ(on, 1);
    EXPECT_EQ(off, 1);
    struct stat st {};
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    // The mask drops the file type bits; what is left says that the owner alone can read and write
    // the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DownloadEngineTest, ContentDecodingIsOffSoTheFileHoldsTheBytesSent) {
    std::string url = s_provider->url("/film.mp4?gzip=1");
    Outcome out = download(url);
    EXPECT_TRUE(out.success);
    std::string stored = testing::readAll(file());
    // A differing hash alone could also mean a damaged file, so the stored bytes are inflated
    // below and compared with the source.
    EXPECT_NE(sha256Hex(stored), sha256Hex(s_source));
    auto inflated = platform::encoding::inflateGzip(stored, s_source.size() + 1);
    ASSERT_TRUE(inflated);
    EXPECT_EQ(sha256Hex(*inflated), sha256Hex(s_source));
}

TEST_F(DownloadEngineTest, DroppedConnectionResumesFromTheBytesWritten) {
    Outcome out = download(s_provider->url("/small.mkv?drop_after=1000"));
    EXPECT_TRUE(out.success) << out.error.value_or("");
    EXPECT_EQ(sha256Hex(testing::readAll(file("Film.mkv"))), sha256Hex(s_source.substr(0, 2000)));
    // The first request counts as attempt one without being shown, so the first reconnect is
    // announced as 2. The value returns to 0 when the transfer goes on.
    EXPECT_EQ(out.attempts, (std::vector<int>{0, 2, 0}));
}

TEST_F(DownloadEngineTest, MisbehavingServersStillGiveAnExactFile) {
    for (const char* path : {"/ignore-range", "/wrong-range", "/short"}) {
        SCOPED_TRACE(path);
        std::string url = s_peer->url(std::string(path) + "?size=40000&case=" + path);
        // path + 1 skips the slash, so "/short" is stored as "short.mp4".
        Outcome out = download(url, path + 1);
        EXPECT_TRUE(out.success) << out.error.value_or("");
        EXPECT_EQ(sha256Hex(testing::readAll(m_folder + "/" + (path + 1) + ".mp4")),
                  sha256Hex(peerBytes(40000)));
        EXPECT_TRUE(downloaded(url));
    }
}

// The size after "/" in Content-Range is the file's size: an answer that ends cleanly before it
// is a cut-off body, and the next attempt asks for the rest.
TEST_F(DownloadEngineTest, AnAnswerEndingBeforeTheRangeTotalIsResumed) {
    // The second row continues from 1000 of 4000 bytes. The third holds 5000, more than the whole
    // file, so the surplus must go and the result must still be exactly 4000 bytes.
    struct Case {
        const char* path;
        std::size_t partial;
        std::vector<int> attempts;
    } cases[] = {
        {"/partial-range?size=4000", 0, {0, 2, 0}},
        {"/partial-range?size=4000&resume=1", 1000, {0, 2, 0}},
        {"/close-delimited?size=4000", 5000, {0, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string url = s_peer->url(c.path);
        std::string name = "Case" + std::to_string(c.partial) + ".mp4";
        if (c.partial > 0) {
            leavePartial(url, peerBytes(c.partial), name);
        }
        // The title is the name without its four-character ".mp4", so the engine arrives at the
        // path where the partial file was laid: "Case1000" gives "Case1000.mp4".
        Outcome out = download(url, name.substr(0, name.size() - 4));
        EXPECT_TRUE(out.success) << out.error.value_or("");
        EXPECT_EQ(testing::readAll(file(name)).size(), 4000u);
        EXPECT_EQ(sha256Hex(testing::readAll(file(name))), sha256Hex(peerBytes(4000)));
        EXPECT_EQ(out.attempts, c.attempts);
    }
}

// A cancel in the pause after a cut-off body lets the next request go out; its 200 answer to
// the range asked for must not empty the file.
TEST_F(DownloadEngineTest, CancelBeforeAWholeFileAnswerKeepsThePartialFile) {
    std::string url = s_peer->url("/ignore-range?size=40000&case=cancel-pause");
    // Attempt 2 is announced while the engine waits to reconnect, which puts the cancel between
    // the two requests.
    Outcome out = download(url, "Film", {}, [](int attempt, const std::function<void()>& cancel) {
        if (attempt == 2) {
            cancel();
        }
    });
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.error, std::nullopt);
    // Exactly the 10000 bytes of the first answer remain, with their record, so that a later
    // download can carry on from them.
    EXPECT_EQ(sha256Hex(testing::readAll(file())), sha256Hex(peerBytes(10000)));
    EXPECT_NE(pending().find(url), std::string::npos);
    EXPECT_FALSE(downloaded(url));
}

TEST_F(DownloadEngineTest, RangeNotSatisfiableCompletesOnlyAFileOfTheRightLength) {
    std::string url = s_provider->url("/film.mp4");
    leavePartial(url, s_source);
    Outcome complete = download(url);
    EXPECT_TRUE(complete.success);
    // No body arrives here: the server refuses the range from byte 300000, the total equals the
    // length held, and the one progress value is the final 1.0.
    EXPECT_EQ(complete.progress, (std::vector<DownloadProgress>{1.0}));
    EXPECT_EQ(complete.completions, std::vector<std::string>{"Film.mp4"});
    EXPECT_TRUE(downloaded(url));
    EXPECT_EQ(pending(), "[]");

    // 29 surplus bytes make the file 300029 long. The range is refused again, but the total does
    // not match, so the file is fetched anew from the start.
    leavePartial(url, s_source + "left over from something else");
    Outcome larger = download(url);
    EXPECT_TRUE(larger.success);
    EXPECT_EQ(sha256Hex(testing::readAll(file())), sha256Hex(s_source));
}

TEST_F(DownloadEngineTest, RefusedStatusesFailAtOnceAndKeepThePendingRecord) {
    struct Case {
        const char* path;
        const char* error;
    } cases[] = {
        {"/missing.mp4", "Exception: HTTP 404"},
        {"/film.mp4?status=416", "Exception: HTTP 416"},
        {"/film.mp4?status=500", "Exception: HTTP 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome out = download(s_provider->url(c.path));
        EXPECT_FALSE(out.success);
        EXPECT_EQ(out.error, c.error);
        EXPECT_EQ(out.snackBars,
                  std::vector<std::string>{std::string("Download error: ") + c.error});
        // An HTTP status is an answer, not a lost connection, so it is not retried.
        EXPECT_EQ(out.attempts, std::vector<int>{0});
        // No empty file may be left when the server sent nothing worth keeping; the record alone
        // stays.
        EXPECT_FALSE(platform::files::exists(file()));
        EXPECT_NE(pending().find(c.path), std::string::npos);
    }
}

TEST_F(DownloadEngineTest, RedirectsAreFollowedUpToFive) {
    Outcome five = download(s_provider->url("/film.mp4?redirect=5"));
    EXPECT_TRUE(five.success) << five.error.value_or("");
    EXPECT_EQ(sha256Hex(testing::readAll(file())), sha256Hex(s_source));

    Outcome six = download(s_provider->url("/small.mkv?redirect=6"));
    EXPECT_FALSE(six.success);
    EXPECT_NE(six.error.value_or("").find("redirect"), std::string::npos);
    // Unlike a refused status, running out of redirects is retried like a lost connection, up to
    // the fourth attempt.
    EXPECT_EQ(six.attempts, (std::vector<int>{0, 2, 3, 4}));
    EXPECT_FALSE(platform::files::exists(file("Film.mkv")));
}

TEST_F(DownloadEngineTest, CancelKeepsThePartialFileForALaterResume) {
    std::string url = s_peer->url("/stall-first?size=80000&case=cancel");
    bool cancelledOnce = false;
    Outcome cancelled = download(url, "Film", [&](const DownloadProgress& p, auto& cancel) {
        // Progress can be empty, so it is tested before it is read. Waiting for a value above 0
        // makes sure some bytes were received before the cancel.
        if (p && *p > 0 && !cancelledOnce) {
            cancelledOnce = true;
            cancel();
        }
    });
    EXPECT_FALSE(cancelled.success);
    EXPECT_EQ(cancelled.error, std::nullopt);
    EXPECT_TRUE(cancelled.snackBars.empty());
    std::string partial = testing::readAll(file());
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), 80000u);
    EXPECT_NE(pending().find(url), std::string::npos);
    EXPECT_FALSE(downloaded(url));

    Outcome resumed = download(url);
    EXPECT_TRUE(resumed.success) << resumed.error.value_or("");
    ASSERT_FALSE(resumed.progress.empty());
    // Bytes already on disk count from the first report. On 80000 bytes, 0.2 stands for 16000, so
    // a transfer that began again at zero would report less at first.
    EXPECT_GT(resumed.progress.front().value_or(0), 0.2);
    EXPECT_EQ(sha256Hex(testing::readAll(file())), sha256Hex(peerBytes(80000)));
    EXPECT_EQ(pending(), "[]");
}

TEST_F(DownloadEngineTest, CancelEndsARequestStillWaitingForItsAnswer) {
    std::string url = s_provider->url("/film.mp4?delay_head=20000");
    DownloadOptions options;
    std::function<void()> cancel;
    std::optional<bool> result;
    options.quiet = true;
    options.onCancelHandle = [&](std::function<void()> action) { cancel = std::move(action); };
    options.onDone = [&](bool ok, std::optional<std::string>) { result = ok; };
    auto task = _downloadVodToDisk({}, "Film", "Movie", url, std::move(options));
    // The cancel action is handed over before the call returns, since nothing has run the loop
    // yet.
    ASSERT_TRUE(cancel);
    // Gives the request time to go out, so that the cancel meets a waiting one. The lambda
    // captures nothing and takes ms as a parameter, which is copied into the coroutine frame, so
    // the coroutine does not depend on the temporary lambda object.
    auto pause = [](unsigned ms) -> platform::Task<void> { co_await platform::sleepFor(ms); }(200);
    platform::runUntilDone(pause);
    cancel();
    // The limit is far below the 20000 delay of the answer: the cancel has to break off the
    // request, not wait for it.
    EXPECT_TRUE(platform::runUntilDone(task, 5000));
    EXPECT_EQ(result, false);
    EXPECT_NE(pending().find(url), std::string::npos);
}

TEST_F(DownloadEngineTest, LivePlaylistIsRefusedBeforeAnyRecordOrFile) {
    Outcome out = download(s_provider->url("/live/1.M3U8?x=1"));
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.error,
              "Exception: This content is a live-stream playlist (m3u8) — it can't be "
              "downloaded.");
    // "" and not "[]": the refusal comes before the pending list is touched. The match ignores
    // letter case and the query.
    EXPECT_EQ(pending(), "");
    EXPECT_TRUE(platform::files::listDir(m_folder).empty());
}

TEST_F(DownloadEngineTest, AFileOfAnotherAddressIsNeverAppendedTo) {
    std::string other = s_provider->url("/film.mp4?other=1");
    std::string mine = s_provider->url("/film.mp4");
    leavePartial(other, "partial of another film");
    Outcome out = download(mine);
    EXPECT_TRUE(out.success);
    EXPECT_EQ(out.completions, std::vector<std::string>{"Film (2).mp4"});
    EXPECT_EQ(testing::readAll(file()), "partial of another film");
    EXPECT_EQ(sha256Hex(testing::readAll(file("Film (2).mp4"))), sha256Hex(s_source));

    // A file with no record at all is treated like one of another address: it is left as it is and
    // the new file gets the next free name.
    testing::writeAll(file("Mine.mp4"), "a file of the user's own");
    Outcome unrecorded = download(mine, "Mine");
    EXPECT_EQ(unrecorded.completions, std::vector<std::string>{"Mine (2).mp4"});
    EXPECT_EQ(testing::readAll(file("Mine.mp4")), "a file of the user's own");
}

TEST_F(DownloadEngineTest, APendingNameOfAnotherAddressIsKeptBeforeItsFileExists) {
    // "Episode 1" of one season was stopped before its first byte: a record, no file yet.
    std::string first = s_provider->url("/film.mp4?season=1");
    std::string second = s_provider->url("/film.mp4?season=2");
    ASSERT_TRUE(platform::files::ensureDir(m_folder));
    auto save = _savePendingDownload("1", file("Episode 1.mp4"), "Episode 1", "Series", first);
    save.result();

    // No "Episode 1.mp4" exists on disk yet, so the record alone must keep the name taken.
    // Otherwise both episodes would end up sharing one path.
    Outcome other = download(second, "Episode 1");
    EXPECT_EQ(other.completions, std::vector<std::string>{"Episode 1 (2).mp4"});
    Outcome resumed = download(first, "Episode 1");
    EXPECT_EQ(resumed.completions, std::vector<std::string>{"Episode 1.mp4"});
    EXPECT_EQ(sha256Hex(testing::readAll(file("Episode 1.mp4"))), sha256Hex(s_source));
    EXPECT_EQ(sha256Hex(testing::readAll(file("Episode 1 (2).mp4"))), sha256Hex(s_source));
}

TEST_F(DownloadEngineTest, ASecondRequestForAFileBeingWrittenIsRefused) {
    std::string url = s_peer->url("/stall-first?size=8000&case=twice");
    std::optional<Outcome> second;
    Outcome first = download(url, "Film", [&](const DownloadProgress& p, auto& cancel) {
        if (p && !second) {
            // Runs a nested loop inside the first transfer's progress callback, so the first is
            // surely still active. The cancel that follows ends the stalled first transfer, which
            // then reports no error.
            second = download(url);
            cancel();
        }
    });
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->success);
    EXPECT_EQ(second->error, "Exception: download already in progress");
    EXPECT_FALSE(first.success);
    EXPECT_EQ(first.error, std::nullopt);
}

TEST_F(DownloadEngineTest, AWriteFailureFailsTheTransferAndKeepsItsRecord) {
    if (!platform::files::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    std::string url = s_provider->url("/film.mp4");
    ASSERT_TRUE(platform::files::ensureDir(m_folder));
    // Writes to /dev/full fail as on a full disk. The record saved below makes the engine accept
    // the link as its own partial file instead of choosing another name.
    ASSERT_EQ(symlink("/dev/full", file().c_str()), 0);
    auto save = _savePendingDownload("1", file(), "Film", "Movie", url);
    save.result();
    Outcome out = download(url);
    EXPECT_FALSE(out.success);
    EXPECT_NE(out.error.value_or("").find("No space left on device"), std::string::npos)
        << out.error.value_or("");
    // A failed write is not retried, as a new connection would not help.
    EXPECT_EQ(out.attempts, std::vector<int>{0});
    EXPECT_NE(pending().find(url), std::string::npos);
    EXPECT_FALSE(downloaded(url));
}

TEST_F(DownloadEngineTest, DialogsFollowTheBackgroundFlagAndTheMountedScreen) {
    struct Case {
        bool background;
        bool mounted;
        const char* path;
        int closes;
        int completions;
        int snackBars;
    } cases[] = {
        {false, true, "/small.mkv", 1, 1, 0},   {true, true, "/small.mkv", 0, 1, 0},
        {false, true, "/missing.mp4", 1, 0, 1}, {true, true, "/missing.mp4", 0, 0, 1},
        {false, false, "/small.mkv", 0, 0, 0},  {false, false, "/missing.mp4", 0, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + std::string(c.background ? " background" : "") +
                     (c.mounted ? "" : " unmounted"));
        int closes = 0;
        int completions = 0;
        int snackBars = 0;
        bool mounted = true;
        DownloadContext context;
        context.mounted = [&] { return mounted; };
        context.openProgress = [&](std::shared_ptr<DownloadTransfer> transfer, auto) {
            // Set while the transfer is being opened, so both values are in force when it ends.
            // The progress view is closed only if it is in the foreground and the screen is
            // mounted; the result is still shown for a background transfer, but nothing is shown
            // once the screen is gone.
            transfer->background = c.background;
            mounted = c.mounted;
        };
        context.closeProgress = [&] { ++closes; };
        context.showComplete = [&](const std::string&) { ++completions; };
        context.showError = [&](const std::string&) { ++snackBars; };
        // A new number for each case keeps addresses and titles apart, so records of earlier cases
        // cannot affect this one.
        std::string url = s_provider->url(std::string(c.path) + "?n=" + std::to_string(++n));
        auto task = _downloadVodToDisk(context, "Case " + std::to_string(n), "Movie", url);
        ASSERT_TRUE(platform::runUntilDone(task, 30000));
        EXPECT_EQ(closes, c.closes);
        EXPECT_EQ(completions, c.completions);
        EXPECT_EQ(snackBars, c.snackBars);
        // The download record does not depend on the screen: an unmounted one still leaves a
        // finished file marked as downloaded.
        EXPECT_EQ(downloaded(url), std::string(c.path) == "/small.mkv");
    }
}

TEST_F(DownloadEngineTest, WakeLockStaysOnWhileAnyTransferRuns) {
    int on = 0;
    int off = 0;
    setWakeLockHooks({[&] { ++on; }, [&] { ++off; }});
    std::function<void()> cancelFirst;
    DownloadOptions options;
    options.quiet = true;
    options.onCancelHandle = [&](std::function<void()> cancel) { cancelFirst = std::move(cancel); };
    auto first = _downloadVodToDisk({}, "First", "Movie",
                                    s_peer->url("/stall-first?size=8000&case=wake"), options);
    Outcome second = download(s_provider->url("/small.mkv"));
    EXPECT_TRUE(second.success);
    // The second transfer has ended while the stalled first still runs, so one holder is left and
    // the lock is not released. The hooks fire only on the change from none to one and back, hence
    // a single call each for two transfers.
    EXPECT_EQ(off, 0);
    EXPECT_EQ(wakeLockCount(), 1);
    cancelFirst();
    EXPECT_TRUE(platform::runUntilDone(first, 5000));
    EXPECT_EQ(on, 1);
    EXPECT_EQ(off, 1);
    setWakeLockHooks({});
}

TEST_F(DownloadEngineTest, LogLinesHideTheAccountInTheAddress) {
    s_provider->put("movie/joe/secret/7.mkv", "seven");
    std::string good = s_provider->url("/movie/joe/secret/7.mkv");
    std::string bad = s_provider->url("/movie/joe/secret/8.mkv");
    // One transfer succeeds and one fails, so the start, completion and error lines all appear.
    std::string log = testing::capturedStderr([&] {
        download(good, "Yedi");
        download(bad, "Sekiz");
    });
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    std::string host = s_provider->url("");
    // The whole output is compared, so an additional line would fail the test too. Both account
    // parts of the path are masked, while the host and the file name stay readable.
    EXPECT_EQ(log, "[Download] başlıyor: title=\"Yedi\" type=Movie url=" + host +
                       "/movie/***/***//7.mkv\n"
                       "[Download] tamamlandı ve kaydedildi: " +
                       file("Yedi.mkv") + "\n" +
                       "[Download] başlıyor: title=\"Sekiz\" type=Movie url=" + host +
                       "/movie/***/***//8.mkv\n"
                       "[Download] hata: Exception: HTTP 404\n");
}

TEST_F(DownloadEngineTest, NoDownloadsFolderIsAFailure) {
    // An empty path stands for no folder. The transfer must still report its end, with an error,
    // through onDone.
    setDownloadsDirLookup([] { return std::string(); });
    Outcome out = download(s_provider->url("/film.mp4"));
    EXPECT_EQ(out.error, "Exception: downloads dir not found");
}

}  // namespace
}  // namespace valdora::media
