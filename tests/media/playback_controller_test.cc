// The full-screen playback rules under a fake player and a fake clock: the configuration order,
// resume targets and their trigger, position and history saving, codec re-opens, the error
// filter, and the generation guards across zapping and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/base/stored_url.h"
#include "app/media/download_engine.h"
#include "app/media/playback_controller.h"
#include "app/media/playback_history.h"
#include "app/media/playback_options.h"
#include "app/media/player_recipe.h"
#include "platform/files.h"
#include "platform/settings_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_env.h"

namespace valdora::media {

// Names for GoogleTest, so a failing comparison of changes prints them.
inline const char* nameOf(PlaybackChange change) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when one is added. The return below serves values outside the enumeration.
    switch (change) {
        case PlaybackChange::Entry:
            return "Entry";
        case PlaybackChange::Opening:
            return "Opening";
        case PlaybackChange::VideoBound:
            return "VideoBound";
        case PlaybackChange::Error:
            return "Error";
        case PlaybackChange::Downloaded:
            return "Downloaded";
        case PlaybackChange::Closing:
            return "Closing";
    }
    return "?";
}

inline void PrintTo(PlaybackChange change, std::ostream* out) {
    *out << nameOf(change);
}

namespace {

using catalogue::ChannelRecord;
using std::chrono::milliseconds;

using testing::FakeClock;

// Writes what the controller asks of it into one list, in order, so a test can compare options,
// properties and commands as a single sequence. Position, duration and volume are plain fields
// that a test sets, and the report methods call the callbacks inherited from PlaybackPlayer, as
// events of a real player would.
class FakePlayer : public PlaybackPlayer {
public:
    explicit FakePlayer(const FakeClock& clock) : m_clock(clock) {}

    bool setOption(const std::string& name, const std::string& value) override {
        calls.push_back("option " + name + "=" + value);
        return true;
    }
    void initialize() override { calls.push_back("initialize"); }
    bool setProperty(const std::string& name, const std::string& value) override {
        // A refused property returns before it is recorded, so it appears neither in calls nor in
        // properties.
        if (refused.count(name)) {
            return false;
        }
        calls.push_back("set " + name + "=" + value);
        properties[name] = value;
        return true;
    }
    bool setPropertyList(const std::string& name, const std::vector<std::string>& items) override {
        std::string joined;
        for (const auto& item : items) {
            // Brackets keep the items apart in the recorded text, since an item such as the
            // User-Agent header holds commas and spaces itself.
            joined += "[" + item + "]";
        }
        calls.push_back("list " + name + "=" + joined);
        return true;
    }
    void command(const std::vector<std::string>& args) override {
        std::string joined;
        for (const auto& arg : args) {
            joined += (joined.empty() ? "" : " ") + arg;
        }
        calls.push_back("command " + joined);
        // The attempt is recorded before the exception is thrown, so a failed seek still counts in
        // seeks. An empty argument list would throw from at(0).
        if (args.at(0) == "seek") {
            seeks.push_back({m_clock.now(), args.at(1)});
            if (failSeeks) {
                throw std::runtime_error("property unavailable");
            }
        }
    }
    void setVolume(double value) override {
        // The recorded text drops the fraction, while volumeValue keeps the exact number.
        calls.push_back("volume " + std::to_string(static_cast<int>(value)));
        volumeValue = value;
    }
    void bindVideo(const VideoControllerConfig& config) override {
        calls.push_back("bind " + config.hwdec);
        hwdec = config.hwdec;
    }
    double position() const override { return positionValue; }
    double duration() const override { return durationValue; }
    double volume() const override { return volumeValue; }

    platform::Task<std::string> propertyText(std::string name) override {
        // A read after release throws instead of answering. Before that, hwdec-current is the one
        // name with a value and the others give empty text.
        if (released) {
            throw std::runtime_error("released");
        }
        co_return name == "hwdec-current" ? std::string("vaapi") : std::string();
    }
    platform::Task<void> stop() override {
        stopped = true;
        co_return;
    }
    platform::Task<void> release() override {
        released = true;
        co_return;
    }

    void reportDuration(double value) {
        // The field is set before the callback runs, so a handler that asks duration() sees the
        // value it was just told.
        durationValue = value;
        if (onDuration) {
            onDuration(value);
        }
    }
    void reportError(const std::string& text) {
        if (onErrorText) {
            onErrorText(text);
        }
    }
    // Empty text stands for a stream that simply ended, and any other text is the reason it
    // failed.
    void reportEnd(const std::string& error = {}) {
        if (onEnded) {
            onEnded(error);
        }
    }

    struct Seek {
        // Milliseconds of the fake clock at the moment of the attempt.
        long long at;
        std::string target;
    };

    std::vector<std::string> calls;
    std::vector<Seek> seeks;
    std::map<std::string, std::string> properties;
    std::set<std::string> refused;
    std::string hwdec;
    double positionValue = 0;
    double durationValue = 0;
    double volumeValue = 100;
    bool failSeeks = false;
    bool stopped = false;
    bool released = false;

private:
    const FakeClock& m_clock;
};

// Stands in for the screen and the window around the controller. Waiting goes through the fake
// clock, so time passes only when a test advances it. The players made are kept here as well,
// which lets a test inspect one the controller has already let go.
class FakeEnvironment : public PlaybackEnvironment {
public:
    explicit FakeEnvironment(FakeClock& clock) : m_clock(clock) {}

    std::shared_ptr<PlaybackPlayer> createPlayer() override {
        auto player = std::make_shared<FakePlayer>(m_clock);
        // The set is copied when the player is made, so a test has to fill it before it opens an
        // entry.
        player->refused = refused;
        players.push_back(player);
        return player;
    }
    platform::Task<void> sleep(unsigned ms) override { return m_clock.sleep(ms); }
    bool shown() const override { return isShown; }
    void changed(PlaybackChange what) override { changes.push_back(what); }
    // Finishes at once, so no test has to supply frames.
    platform::Task<void> waitFrame() override { co_return; }
    void popScreen() override {
        ++pops;
        // Once popped, the screen reports itself as not shown. A test that opens again in the same
        // environment must set isShown back to true.
        isShown = false;
    }
    platform::Task<bool> isFullScreen() override { co_return fullScreen; }
    platform::Task<void> setFullScreen(bool value) override {
        // Counts requests, even one that changes nothing, so a count of 0 proves that the window
        // was left alone.
        ++switches;
        fullScreen = value;
        co_return;
    }
    void entryOpening() override { overlayEvents.push_back("opening@" + now()); }
    void startOverlayTimer() override { overlayEvents.push_back("timer@" + now()); }
    void entryCompleted() override { ++completions; }

    std::vector<std::shared_ptr<FakePlayer>> players;
    std::vector<std::string> overlayEvents;
    std::set<std::string> refused;
    bool isShown = true;
    bool fullScreen = false;
    std::vector<PlaybackChange> changes;
    int pops = 0;
    int switches = 0;
    int completions = 0;

private:
    // The time is put into the event text, as in "opening@400", so one comparison checks both the
    // order and the moment.
    std::string now() const { return std::to_string(m_clock.now()); }

    FakeClock& m_clock;
};

ChannelRecord movie(const std::string& url, const std::string& name = "Film") {
    return ChannelRecord{{"name", name}, {"url", url}, {"type", "Movie"}, {"category", "Films"}};
}

ChannelRecord live(const std::string& url) {
    return ChannelRecord{{"name", "News"}, {"url", url}, {"type", "Live"}};
}

// Gives each test its own settings store. Tests that loop over cases call SetUp() again, because a
// resume position or history left by one case would change the result of the next.
struct Fixture : ::testing::Test {
    void SetUp() override {
        platform::useSettingsStore(
            platform::SettingsStore::open(testing::makeTempDir("store") + "/settings.db"));
    }

    PlaybackController& open(std::vector<ChannelRecord> channels, int index = 0,
                             std::optional<milliseconds> start = std::nullopt) {
        // The assignment destroys an earlier controller only after the new one has been built, so
        // tests that open again reset it first. The first opening runs inside _init() without any
        // advance of the clock, which is why players can be read right after open().
        controller = std::make_unique<PlaybackController>(env, std::move(channels), index, start);
        controller->_init();
        return *controller;
    }

    // A missing player throws here, which ends the test instead of reading past the end.
    FakePlayer& player(std::size_t i) { return *env.players.at(i); }

    std::vector<std::string> seekTargets(std::size_t i) {
        std::vector<std::string> targets;
        for (const auto& seek : player(i).seeks) {
            targets.push_back(seek.target);
        }
        return targets;
    }

    // Declared first: destroyed after the controller.
    FakeClock clock;
    FakeEnvironment env{clock};
    std::unique_ptr<PlaybackController> controller;
};

std::size_t indexOf(const std::vector<std::string>& calls, const std::string& call) {
    auto it = std::find(calls.begin(), calls.end(), call);
    // A missing call gives calls.size(). Tests therefore write "less than size" for a call that
    // was made and "equal to size" for one that was not.
    return it == calls.end() ? calls.size() : static_cast<std::size_t>(it - calls.begin());
}

TEST_F(Fixture, ConfiguresThePlayerInOrderBeforeLoadingTheEntry) {
    // A property the player refuses must not stop the configuration: the calls after it still
    // come, and subs-fallback is simply absent from the list.
    env.refused = {"subs-fallback"};
    open({movie("http://127.0.0.1/movie/a/b/1.mkv")});
    ASSERT_EQ(env.players.size(), 1u);
    const auto& calls = player(0).calls;

    // The whole sequence is compared, so a call that is added, lost or moved fails the test. The
    // headers are set before loadfile because the request needs them. "append" only queues the
    // entry, and playlist-pos=0 then starts it. With no buffer size stored both limits are
    // 33554432, which is 32 * 1024 * 1024, and with no volume stored the player gets 100.
    const std::vector<std::string> expected = {
        "option vid=no",
        "initialize",
        "set idle=yes",
        "set pause=yes",
        "set keep-open=yes",
        "set audio-display=no",
        "set network-timeout=5",
        "set scale=bilinear",
        "set dscale=bilinear",
        "set dither=no",
        "set cache=yes",
        "set cache-on-disk=yes",
        "set hr-seek=yes",
        "set hr-seek-framedrop=no",
        "set correct-downscaling=no",
        "set linear-downscaling=no",
        "set sigmoid-upscaling=no",
        "set hdr-compute-peak=no",
        "set subs-with-matching-audio=yes",
        "set osc=no",
        "set osd-level=0",
        "set title=Valdora IPTV Player",
        "set demuxer-max-bytes=33554432",
        "set demuxer-max-back-bytes=33554432",
        "set vo=null",
        "set demuxer-lavf-o=seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
        "protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto]",
        "set sub-ass=no",
        "set sub-visibility=no",
        "set secondary-sub-visibility=no",
        "set video-sync=audio",
        "bind auto-safe",
        "set pause=yes",
        "list http-header-fields=[User-Agent: Mozilla/5.0 (Linux; Android 9; TV) "
        "AppleWebKit/537.36 (KHTML, like Gecko) Chrome/91.0.4472.101 Safari/537.36]",
        "command loadfile http://127.0.0.1/movie/a/b/1.mkv append",
        "set pause=no",
        "set playlist-pos=0",
        "volume 100",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(controller->hasVideo());
    EXPECT_FALSE(controller->hasError());
}

// Each opening shows the overlays at once; their hide timer starts only when that opening goes
// on after the pause behind a released player, never for an opening a zap superseded.
TEST_F(Fixture, OpeningsShowTheOverlaysAndRestartTheirTimerWhenTheyGoOn) {
    open({movie("http://127.0.0.1/a.mkv"), movie("http://127.0.0.1/b.mkv")});
    // The zap at 0 waits 400 ms, then shows the overlays and releases the player, which would put
    // its timer at 1300. The zap at 700 replaces it before that. Its own wait ends at 1100, and as
    // no player is left to release by then, the timer starts at the same moment.
    controller->selectEntry(1);
    clock.advance(400);
    clock.advance(300);
    controller->selectEntry(0);
    clock.advance(1500);
    const std::vector<std::string> expected = {"opening@0", "timer@0", "opening@400",
                                               "opening@1100", "timer@1100"};
    EXPECT_EQ(env.overlayEvents, expected);
}

TEST_F(Fixture, OnlyALocalEntryMayOpenLocalFiles) {
    struct Case {
        std::string url;
        bool file;
    } cases[] = {
        {"http://127.0.0.1/list.m3u8", false},
        {"https://127.0.0.1/a.mkv", false},
        {"/home/user/Downloads/Valdora IPTV/a.mkv", true},
        {"file:///tmp/a.mkv", true},
    };
    for (const auto& c : cases) {
        // mediaKindOf() gives an optional, and an empty one compares unequal to Local, so an
        // address of no known kind would not get the file protocol either.
        std::string lavf = lavfOptions(mediaKindOf(c.url) == MediaKind::Local);
        EXPECT_EQ(lavf.find("file") != std::string::npos, c.file) << c.url;
        // The network protocols must stay at the end of the list in both forms. The local form
        // adds to them and takes nothing away.
        EXPECT_NE(lavf.find(",http,https,crypto]"), std::string::npos) << c.url;
    }
}

// A stored record may hold any address (a restored backup can plant favourites and history
// entries): of the local ones only files in the downloads folder are opened, the rest are refused
// as a hostile playlist's entry is.
TEST(MediaAddresses, OfTheLocalAddressesOnlyDownloadedFilesAreOpened) {
    const std::string base = testing::makeTempDir("downloads");
    // Points the downloads lookup at a temporary directory, so the test does not depend on the
    // user's real folder.
    media::setDownloadsDirLookup([base] { return base; });
    const std::string folder = media::downloadFolder();
    ASSERT_TRUE(platform::files::ensureDir(folder));
    testing::writeAll(folder + "/A Film.mkv", "film");
    // This file does exist, so its refusal below is due to where it lies and not to a failed
    // lookup.
    testing::writeAll(base + "/outside.mkv", "film");
    // The folder's name holds a space, which a file address writes as %20, so the second case
    // checks that the path is decoded before it is compared. The case with ".." begins with the
    // folder's path yet leads out of it, so comparing prefixes alone would let it through. A file
    // address that names a host is refused even when its path lies inside the folder.
    struct Case {
        std::string url;
        std::optional<MediaKind> kind;
    } cases[] = {
        {folder + "/A Film.mkv", MediaKind::Local},
        {"file://" + std::string(folder).replace(folder.find(' '), 1, "%20") + "/A%20Film.mkv",
         MediaKind::Local},
        {"http://h/a.ts", MediaKind::Remote},
        {base + "/outside.mkv", std::nullopt},
        {folder + "/../outside.mkv", std::nullopt},
        {"file://" + base + "/outside.mkv", std::nullopt},
        {"file://elsewhere" + folder + "/A%20Film.mkv", std::nullopt},
        {"/home/u/a.mkv", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // A refusal is an exception here and not an empty result, unlike with mediaKindOf().
        if (c.kind) {
            EXPECT_EQ(checkedMediaKind(c.url), *c.kind);
        } else {
            EXPECT_THROW((void)checkedMediaKind(c.url), std::runtime_error);
        }
    }
    // The lookup is shared by the whole process, so it is put back for the tests that run after
    // this one.
    media::setDownloadsDirLookup({});
}

TEST(MediaAddresses, OnlyNetworkSchemesAndLocalFilesMayBeOpened) {
    // This check goes by the form of the address and does not ask where a local file lies: any
    // absolute path is Local here, and checkedMediaKind() adds the folder rule. Upper case in the
    // scheme makes no difference. A relative name has neither a scheme nor a leading slash, so it
    // is refused, as is empty text.
    struct Case {
        const char* url;
        std::optional<MediaKind> kind;
    } cases[] = {
        {"http://h/a.ts", MediaKind::Remote},
        {"HTTPS://h/a.m3u8", MediaKind::Remote},
        {"rtsp://h/cam", MediaKind::Remote},
        {"rtsps://h/cam", MediaKind::Remote},
        {"rtmp://h/live", MediaKind::Remote},
        {"rtmpe://h/live", MediaKind::Remote},
        {"rtmpts://h/live", MediaKind::Remote},
        {"mms://h/s", MediaKind::Remote},
        {"mmsh://h/s", MediaKind::Remote},
        {"mmst://h/s", MediaKind::Remote},
        {"udp://@239.0.0.1:1234", MediaKind::Remote},
        {"rtp://239.0.0.1:5004", MediaKind::Remote},
        {"srt://h:9000", MediaKind::Remote},
        {"hls+https://h/a.m3u8", MediaKind::Remote},
        {"file:///home/u/a.mkv", MediaKind::Local},
        {"/home/u/Downloads/a.mkv", MediaKind::Local},
        // libmpv's own protocols and devices, and anything that is not an address.
        {"edl://%5%/etc/passwd", std::nullopt},
        {"av://lavfi:sine", std::nullopt},
        {"av://v4l2:/dev/video0", std::nullopt},
        {"fd://0", std::nullopt},
        {"memory://abc", std::nullopt},
        {"lavf://http://h/a", std::nullopt},
        {"ytdl://h", std::nullopt},
        {"a.ts", std::nullopt},
        {"../secret.mkv", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mediaKindOf(c.url), c.kind) << c.url;
    }
}

TEST_F(Fixture, AnAddressThatMayNotBeOpenedShowsTheErrorView) {
    for (const char* url : {"edl://%5%/etc/passwd", "av://lavfi:sine", "fd://0", "a.ts"}) {
        SCOPED_TRACE(url);
        // The players of the previous address are cleared, so the empty list below speaks for this
        // address alone.
        controller.reset();
        env.players.clear();
        open({movie(url)});
        EXPECT_TRUE(env.players.empty()) << "no player is made for it";
        EXPECT_TRUE(controller->hasError());
        // Part of the Turkish message for an unsupported address. It tells this refusal apart from
        // other errors.
        EXPECT_NE(controller->errorMessage().find("desteklenmeyen adres"), std::string::npos)
            << controller->errorMessage();
    }
}

TEST_F(Fixture, AutoPlayOffOpensPausedAndBufferFollowsTheSetting) {
    // The settings are written before open(), because the player is configured during it. A buffer
    // of 64 becomes 64 * 1024 * 1024 = 67108864 bytes. The volume is stored as 0 to 1 while the
    // player counts to 100, so 0.4 becomes 40.
    platform::settings().setBool("auto_play", false);
    platform::settings().setInt("buffer_size_mb", 64);
    platform::settings().setDouble("last_volume", 0.4);
    open({movie("http://127.0.0.1/m.mkv")});
    const auto& calls = player(0).calls;
    EXPECT_EQ(indexOf(calls, "set pause=no"), calls.size());
    EXPECT_LT(indexOf(calls, "set demuxer-max-bytes=67108864"), calls.size());
    EXPECT_LT(indexOf(calls, "volume 40"), calls.size());
}

TEST_F(Fixture, AnEntryWithoutUrlShowsTheErrorView) {
    // The record has no url field at all. The error is raised before a player is created, so there
    // is nothing to release afterwards.
    open({ChannelRecord{{"name", "Broken"}, {"type", "Movie"}}});
    EXPECT_TRUE(controller->hasError());
    EXPECT_FALSE(controller->errorMessage().empty());
    EXPECT_TRUE(env.players.empty());
}

TEST_F(Fixture, ResumeTargets) {
    // A start position counts from 1 s upwards and then wins over the stored one. At 900 ms it is
    // passed over, and the stored 31 s is used. A stored position has to be above 30 s, so 30
    // itself starts from the beginning. A live entry ignores both, even with 60 s given and 300 s
    // stored.
    struct Case {
        const char* name;
        std::optional<milliseconds> start;
        std::optional<std::int64_t> stored;
        std::string type;
        std::optional<std::string> target;
    } cases[] = {
        {"start position of 1 s", milliseconds(1000), std::nullopt, "Movie", "1.0000"},
        {"start position wins over stored", milliseconds(1500000), 600, "Series", "1500.0000"},
        {"start position of 0.9 s is ignored", milliseconds(900), 31, "Movie", "31.0000"},
        {"stored 30 s is not resumed", std::nullopt, 30, "Movie", std::nullopt},
        {"stored 31 s is resumed", std::nullopt, 31, "Movie", "31.0000"},
        {"nothing stored", std::nullopt, std::nullopt, "Movie", std::nullopt},
        {"live is never resumed", milliseconds(60000), 300, "Live", std::nullopt},
    };
    for (const auto& c : cases) {
        SetUp();
        env.players.clear();
        const std::string url = std::string("http://127.0.0.1/") + c.name;
        if (c.stored) {
            platform::settings().setInt(resumeKey(url), *c.stored);
        }
        open({ChannelRecord{{"url", url}, {"type", c.type}}}, 0, c.start);
        // The duration report triggers the resume, and 3 s leave room for all four attempts, the
        // last of which comes after 2 s. The reported length is above the largest target, 1500 s.
        player(0).reportDuration(7200);
        clock.advance(3000);
        std::vector<std::string> expected;
        if (c.target) {
            // The same seek is sent four times, so the expected list repeats the target. Without a
            // target no seek may be sent at all.
            expected.assign(4, *c.target);
        }
        EXPECT_EQ(seekTargets(0), expected) << c.name;
        controller.reset();
    }
}

TEST_F(Fixture, ResumeStartsAtTheFirstTriggerOnly) {
    const std::string url = "http://127.0.0.1/m.mkv";
    platform::settings().setInt(resumeKey(url), 120);

    // A duration before the 6 s time-out: four seeks 500 ms apart from the event on.
    open({movie(url)});
    // Traced from 0: the duration arrives at 1000, and the seeks follow at 1500, 2000, 2500 and
    // 3000. The advance to 11000 passes the 6 s time-out, and a second duration report comes after
    // it. Neither may add a seek.
    clock.advance(1000);
    player(0).reportDuration(3600);
    clock.advance(10000);
    player(0).reportDuration(3600);
    clock.advance(3000);
    std::vector<long long> times;
    for (const auto& seek : player(0).seeks) {
        times.push_back(seek.at);
    }
    EXPECT_EQ(times, (std::vector<long long>{1500, 2000, 2500, 3000}));

    // No duration: the time-out starts them; a late duration adds nothing.
    controller.reset();
    env.players.clear();
    // The clock runs on from the first part and stands at 14000 here, so the times below are taken
    // relative to this opening.
    long long opened = clock.now();
    open({movie(url)});
    // Advances exactly to the time-out, which therefore starts the seeks before the late duration
    // is reported. The first one follows 500 ms later, at 6500.
    clock.advance(6000);
    player(0).reportDuration(3600);
    clock.advance(5000);
    times.clear();
    for (const auto& seek : player(0).seeks) {
        times.push_back(seek.at - opened);
    }
    EXPECT_EQ(times, (std::vector<long long>{6500, 7000, 7500, 8000}));
}

TEST_F(Fixture, AFailedSeekIsFollowedByTheNextAttempt) {
    const std::string url = "http://127.0.0.1/m.mkv";
    platform::settings().setInt(resumeKey(url), 100);
    open({movie(url)});
    player(0).failSeeks = true;
    player(0).reportDuration(500);
    clock.advance(5000);
    // All four attempts are made although each one throws, and the exceptions do not reach the
    // error view.
    EXPECT_EQ(player(0).seeks.size(), 4u);
    EXPECT_FALSE(controller->hasError());
}

TEST_F(Fixture, SaveRule) {
    // A position is written from 30 s on, so 29.9 leaves nothing behind. The duration is written
    // along with it only when it is known, which a value of 0 is not. A live entry writes neither,
    // however long it has played.
    struct Case {
        std::string type;
        double position;
        double duration;
        bool writesPosition;
        bool writesDuration;
    } cases[] = {
        {"Movie", 29.9, 100, false, false},  {"Movie", 30.0, 0, true, false},
        {"Movie", 30.7, 5400.9, true, true}, {"Series", 95, 1200, true, true},
        {"Live", 4000, 0, false, false},
    };
    for (const auto& c : cases) {
        SetUp();
        env.players.clear();
        // Type and position go into the address, which gives each case a resume key of its own.
        const std::string url = "http://127.0.0.1/" + c.type + std::to_string(c.position);
        open({ChannelRecord{{"url", url}, {"type", c.type}, {"name", "N"}}});
        player(0).positionValue = c.position;
        player(0).durationValue = c.duration;
        // One period of the 5 s timer that saves the position.
        clock.advance(5000);
        auto& store = platform::settings();
        const std::string key = resumeKey(url);
        EXPECT_EQ(store.contains(key), c.writesPosition) << c.type << " " << c.position;
        EXPECT_EQ(store.contains(key + "_dur"), c.writesDuration) << c.type << " " << c.position;
        // The history follows the same condition as the position: a film left before 30 s does not
        // appear in it.
        EXPECT_EQ(store.contains(kWatchHistoryKey), c.writesPosition) << c.type;
        if (c.writesPosition) {
            // Whole seconds are stored and the fraction is cut, so 30.7 becomes 30 and 5400.9
            // becomes 5400.
            EXPECT_EQ(store.getInt(key), static_cast<std::int64_t>(c.position));
        }
        if (c.writesDuration) {
            EXPECT_EQ(store.getInt(key + "_dur"), static_cast<std::int64_t>(c.duration));
        }
        controller.reset();
    }
}

TEST(WatchHistory, ElementKeysValuesAndOrder) {
    // The entry has no logo, tvgName or category, and it has one field the history does not know.
    // The missing ones are written as empty strings and the unknown one is left out, so an element
    // has the same nine keys whatever the entry holds.
    ChannelRecord entry{{"name", "Ep 1"},        {"url", "http://h/series/u/p/1.mkv"},
                        {"type", "Series"},      {"showTitle", "Show"},
                        {"episodeInfo", "S1E1"}, {"extra", "x"}};
    // ordered_json keeps the keys in the order they were written, while plain json would sort them
    // and hide a change of order.
    auto list = nlohmann::ordered_json::parse(updatedWatchHistory("[]", entry));
    ASSERT_EQ(list.size(), 1u);
    std::vector<std::string> keys;
    for (auto it = list[0].begin(); it != list[0].end(); ++it) {
        keys.push_back(it.key());
        EXPECT_TRUE(it.value().is_string()) << it.key();
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"url", "urlHash", "name", "showTitle", "episodeInfo",
                                              "logo", "type", "tvgName", "category"}));
    // The address is stored encoded, and its hash as decimal text, so each value in an element is
    // a string.
    EXPECT_EQ(list[0]["url"], base::_encodeStreamUrl("http://h/series/u/p/1.mkv"));
    EXPECT_EQ(list[0]["urlHash"], std::to_string(base::urlHashCode("http://h/series/u/p/1.mkv")));
    EXPECT_EQ(list[0]["logo"], "");
    EXPECT_EQ(list[0]["showTitle"], "Show");
}

TEST(WatchHistory, DedupeLimitAndUnreadableText) {
    auto element = [](const std::string& url, const std::string& hash) {
        return nlohmann::ordered_json{{"url", url}, {"urlHash", hash}, {"name", url}};
    };
    const std::string url = "http://h/movie/u/p/7.mkv";
    const std::string hash = std::to_string(base::urlHashCode(url));
    // Three of the five elements are the same stream as the new entry: one by its encoded address,
    // one by its plain address and one by its hash alone. All three go, the new element comes
    // first, and the other two keep their order, which makes three.
    nlohmann::ordered_json stored = nlohmann::ordered_json::array();
    stored.push_back(element(base::_encodeStreamUrl("http://h/other/1"), "1"));
    stored.push_back(element(base::_encodeStreamUrl(url), "999"));  // same stream, by url
    stored.push_back(element(url, "998"));                          // plain url also matches
    stored.push_back(element("http://h/elsewhere", hash));          // same stream, by hash
    stored.push_back(element(base::_encodeStreamUrl("http://h/other/2"), "2"));
    auto list = nlohmann::ordered_json::parse(updatedWatchHistory(stored.dump(), movie(url)));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(base::_decodeStreamUrl(list[0]["url"].get<std::string>()), url);
    EXPECT_EQ(list[1]["urlHash"], "1");
    EXPECT_EQ(list[2]["urlHash"], "2");

    nlohmann::ordered_json full = nlohmann::ordered_json::array();
    // With 20 stored elements the new one makes 21, so the last is cut. The others move down by
    // one place, which puts hash 19 at index 19, where hash 20 was.
    for (int i = 0; i < 20; ++i) {
        full.push_back(element("http://h/" + std::to_string(i), std::to_string(i + 1)));
    }
    list = nlohmann::ordered_json::parse(updatedWatchHistory(full.dump(), movie(url)));
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list[19]["urlHash"], "19") << "the oldest element is dropped";

    // An object, broken text, empty text and a bare number are all taken as an empty history, and
    // the new entry is still written.
    for (const char* text : {"{\"url\":1}", "not json", "", "42"}) {
        list = nlohmann::ordered_json::parse(updatedWatchHistory(text, movie(url)));
        ASSERT_EQ(list.size(), 1u) << text;
        EXPECT_EQ(list[0]["urlHash"], hash) << text;
    }
}

// Playlist texts may hold bytes that are not UTF-8: the history is still written, with the
// replacement character, and the disposal that saves it does not throw.
TEST_F(Fixture, InvalidUtf8InTheEntryIsWrittenWithReplacement) {
    // 0xff cannot occur in UTF-8. The bytes e2 82 begin a three-byte character that is cut short,
    // and both together give one replacement character. The byte c3 needs a continuation byte,
    // which the bracket is not, so c3 alone is replaced and the bracket stays.
    struct Case {
        const char* key;
        const char* value;
        const char* stored;
    } cases[] = {
        {"name", "Film \xff", "Film \uFFFD"},
        {"category", "a\xe2\x82", "a\uFFFD"},
        {"showTitle", "\xc3(", "\uFFFD("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        SetUp();
        env.players.clear();
        const std::string url = std::string("http://127.0.0.1/") + c.key + ".mkv";
        open({movie(url).with({{c.key, c.value}})});
        // At 40 s the disposal has something to save. By default nlohmann's dump() throws on
        // invalid UTF-8, so the text has to be repaired or replaced on the way into the history.
        player(0).positionValue = 40;
        EXPECT_NO_THROW(controller->dispose());
        auto history =
            nlohmann::json::parse(platform::settings().getString(kWatchHistoryKey).value_or("[]"));
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0][c.key], c.stored);
        EXPECT_EQ(platform::settings().getInt(resumeKey(url)), 40);
        controller.reset();
    }
}

TEST_F(Fixture, CodecErrorsReopenTwiceThenShowTheErrorView) {
    open({movie("http://127.0.0.1/m.mkv")});
    EXPECT_EQ(player(0).hwdec, "auto-safe");

    // The first codec error re-opens with the same decoding setting. The second turns hardware
    // decoding off with "no", and the third gives up and shows the error.
    player(0).reportError("Failed to initialize a decoder for codec 'hevc'.");
    EXPECT_EQ(controller->codecRetry(), 1);
    // The re-open waits 1000 ms and then leaves a gap of 900 ms behind the released player, so the
    // new player comes after 1900 ms in all.
    clock.advance(999);
    EXPECT_EQ(env.players.size(), 1u) << "re-open comes 1 s later";
    clock.advance(1);
    clock.advance(900);
    ASSERT_EQ(env.players.size(), 2u);
    EXPECT_TRUE(player(0).released);
    EXPECT_EQ(player(1).hwdec, "auto-safe");

    player(1).reportError("Codec not supported");
    clock.advance(1900);
    ASSERT_EQ(env.players.size(), 3u);
    EXPECT_EQ(player(2).hwdec, "no");
    EXPECT_EQ(controller->codecRetry(), 2);

    player(2).reportError("Codec not supported");
    clock.advance(5000);
    // After the second re-open a further codec error makes no new player, however long the clock
    // runs.
    EXPECT_EQ(env.players.size(), 3u);
    EXPECT_TRUE(controller->hasError());
    EXPECT_EQ(controller->errorMessage(), "Codec not supported");

    // Try Again starts the count afresh.
    controller->tryAgain();
    // Try Again skips the wait of 1 s, so only the gap of 900 ms behind the released player
    // remains.
    clock.advance(900);
    ASSERT_EQ(env.players.size(), 4u);
    EXPECT_EQ(controller->codecRetry(), 0);
    EXPECT_EQ(player(3).hwdec, "auto-safe");
    EXPECT_FALSE(controller->hasError());
}

// A zap says what it changed: the entry at once, then the one opening it leads to (the player
// released, then the new one's video bound); the screen updates those parts only.
TEST_F(Fixture, AZapReportsItsEntryAtOnceThenOneOpening) {
    using Change = PlaybackChange;
    open({live("http://127.0.0.1/a.ts"), live("http://127.0.0.1/b.ts"),
          live("http://127.0.0.1/c.ts")});
    clock.advance(1000);
    ASSERT_EQ(env.changes, (std::vector<Change>{Change::Opening, Change::VideoBound}));
    // Drops the two reports of the first opening, so the lists below hold what the zaps caused.
    env.changes.clear();

    controller->selectEntry(1);
    EXPECT_EQ(env.changes, (std::vector<Change>{Change::Entry}));
    // A second zap within the pause replaces the pending opening.
    controller->selectEntry(2);
    clock.advance(2000);
    // Each zap reports its entry at once, which gives two, but the pending opening of the first is
    // replaced. One opening and one bound video follow, for the last entry.
    EXPECT_EQ(env.changes, (std::vector<Change>{Change::Entry, Change::Entry, Change::Opening,
                                                Change::VideoBound}));
    EXPECT_EQ(env.players.size(), 2u);
}

TEST_F(Fixture, ZapStartsTheCodecCountAfresh) {
    open({movie("http://127.0.0.1/a.mkv"), movie("http://127.0.0.1/b.mkv")});
    player(0).reportError("codec error");
    clock.advance(1900);
    player(1).reportError("codec error");
    // The second error has raised the count to 2, and the re-open it asked for is still waiting
    // when the zap comes.
    EXPECT_EQ(controller->codecRetry(), 2);
    controller->selectEntry(1);
    EXPECT_EQ(controller->codecRetry(), 0);
    clock.advance(5000);
    // The pending re-open of the left entry never ran: one player for the zap only.
    ASSERT_EQ(env.players.size(), 3u);
    // The re-open of the entry left behind would have used "no". "auto-safe" shows that this
    // player belongs to the zap, with its count back at 0.
    EXPECT_EQ(player(2).hwdec, "auto-safe");
}

TEST_F(Fixture, ErrorTextsByKind) {
    // Errors about seeking and about the audio device leave the picture running, so they do not
    // bring up the error view. Upper or lower case in "seek" makes no difference.
    struct Case {
        std::string text;
        bool errorView;
    } cases[] = {
        {"Seek failed", false},
        {"seek: not possible", false},
        {"Could not open/initialize audio device -> no sound.", false},
        {"Failed to open http://h:80/live/user/pass/1.ts.", true},
    };
    for (const auto& c : cases) {
        SetUp();
        env.players.clear();
        open({movie("http://127.0.0.1/m.mkv")});
        player(0).reportError(c.text);
        clock.advance(3000);
        EXPECT_EQ(controller->hasError(), c.errorView) << c.text;
        // None of these texts is a codec error, so none of them leads to a re-open, not even the
        // one that shows the error view.
        EXPECT_EQ(env.players.size(), 1u) << c.text;
        controller.reset();
    }
    // The shown text has its credentials masked.
    SetUp();
    env.players.clear();
    open({movie("http://127.0.0.1/m.mkv")});
    player(0).reportError("Failed to open http://h:80/live/user/pass/1.ts.");
    EXPECT_EQ(controller->errorMessage().find("pass/"), std::string::npos)
        << controller->errorMessage();
}

TEST(PlaybackErrorFilter, ModulesAndLevels) {
    // The module name, the level and the text decide together, and what passes is trimmed.
    // Warnings and information are dropped even for modules that otherwise count. From "ffmpeg"
    // the tcp text passes and the http one does not, and the module has to match in full: the same
    // kind of tcp text from "ffmpeg/demuxer" is dropped.
    struct Case {
        std::string prefix, level, text;
        std::optional<std::string> error;
    } cases[] = {
        {"file", "error", " Cannot open file 'x' \n", "Cannot open file 'x'"},
        {"vd", "error", "codec failed", "codec failed"},
        {"ad", "fatal", "decoder lost", "decoder lost"},
        {"cplayer", "error", "Failed to recognize file format.",
         "Failed to recognize file format."},
        {"stream", "error", "Failed to open x.", "Failed to open x."},
        {"ffmpeg", "error", "tcp: Connection refused", "tcp: Connection refused"},
        {"ffmpeg", "error", "http: HTTP error 404", std::nullopt},
        {"ffmpeg/demuxer", "error", "tcp: x", std::nullopt},
        {"vo/gpu", "error", "broken", std::nullopt},
        {"cplayer", "warn", "something", std::nullopt},
        {"file", "info", "Playing", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(playbackErrorText(c.prefix, c.level, c.text), c.error)
            << c.prefix << ": " << c.text;
    }
}

TEST_F(Fixture, ZapDuringTheResumeWaitNeverSeeksTheNextEntry) {
    const std::string first = "http://127.0.0.1/first.mkv";
    const std::string second = "http://127.0.0.1/second.mkv";
    platform::settings().setInt(resumeKey(first), 600);
    open({movie(first), movie(second)});
    player(0).positionValue = 45;
    // No duration is reported, so the resume to 600 s still waits for its time-out at 6000 when
    // the zap comes at 5000. The save at this moment replaces the stored 600 with 45.
    clock.advance(5000);  // a save at 45 s
    controller->selectEntry(1);
    clock.advance(400 + 900);  // debounce and release gap: the second entry opens
    ASSERT_EQ(env.players.size(), 2u);
    // The first opening's time-out and seeks fall due now; a duration report of the new player
    // must not seek it to the first entry's target either.
    player(1).reportDuration(2000);
    // Long enough for the time-out and the seeks of both openings to have come, had they not been
    // stopped.
    clock.advance(10000);
    EXPECT_TRUE(player(0).seeks.empty());
    EXPECT_TRUE(player(1).seeks.empty()) << "second entry has no stored position";
    EXPECT_EQ(platform::settings().getInt(resumeKey(first)), 45);
    EXPECT_FALSE(platform::settings().contains(resumeKey(second)));

    // An error of the left player is only logged.
    player(0).reportError("Failed to open");
    EXPECT_FALSE(controller->hasError());
}

// A close or a disposal within the debounce after a zap: the player still plays the entry
// left, so its position is saved under that entry, and the entry zapped to, never played, is
// neither given a position nor put into the history.
TEST_F(Fixture, ASaveWithinTheZapDebounceBelongsToTheEntryPlayed) {
    const std::string first = "http://127.0.0.1/first.mkv";
    const std::string second = "http://127.0.0.1/second.mkv";
    const bool closes[] = {true, false};
    for (bool close : closes) {
        SCOPED_TRACE(close ? "close" : "dispose");
        SetUp();
        env.players.clear();
        // The close in the first round popped the screen, which left isShown false.
        env.isShown = true;
        open({movie(first, "First"), movie(second, "Second")});
        player(0).positionValue = 95;
        controller->selectEntry(1);
        // 100 ms lie inside the 400 ms debounce, so the current entry is already the second one
        // while the player still plays the first.
        clock.advance(100);
        if (close) {
            // The clock is not advanced after this, so the save has to be done before the close
            // waits for anything.
            auto closing = controller->_closePlayerScreen();
        } else {
            controller->dispose();
        }
        auto& store = platform::settings();
        EXPECT_EQ(store.getInt(resumeKey(first)), 95);
        EXPECT_FALSE(store.contains(resumeKey(second)));
        auto history = nlohmann::json::parse(store.getString(kWatchHistoryKey).value_or("[]"));
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0]["name"], "First");
        controller.reset();
    }
}

TEST_F(Fixture, ZapUsesTheEntrysOwnStoredPositionNotTheCallersStart) {
    const std::string second = "http://127.0.0.1/second.mkv";
    platform::settings().setInt(resumeKey(second), 77);
    // The start of 25 minutes, or 1500 s, was given for the first entry. Carried over, it would
    // win over the stored 77 s of the second.
    open({movie("http://127.0.0.1/first.mkv"), movie(second)}, 0, milliseconds(25 * 60 * 1000));
    controller->selectEntry(1);
    // The debounce of 400 ms and the release gap of 900 ms, after which the second player exists.
    clock.advance(1300);
    ASSERT_EQ(env.players.size(), 2u);
    player(1).reportDuration(3000);
    clock.advance(3000);
    EXPECT_EQ(seekTargets(1), std::vector<std::string>(4, "77.0000"));
}

TEST_F(Fixture, FastZappingOpensOnlyTheLastEntry) {
    open({movie("http://127.0.0.1/0"), live("http://127.0.0.1/1"), live("http://127.0.0.1/2")});
    // The zap at 0 is replaced at 200, so the debounce ends at 600 and the release gap at 1500.
    // The single new player loads the last address, and the middle entry gets none.
    controller->selectEntry(1);
    clock.advance(200);
    controller->selectEntry(2);
    clock.advance(200);
    EXPECT_EQ(env.players.size(), 1u);
    clock.advance(200 + 900);
    ASSERT_EQ(env.players.size(), 2u);
    EXPECT_LT(indexOf(player(1).calls, "command loadfile http://127.0.0.1/2 append"),
              player(1).calls.size());
}

TEST_F(Fixture, AReopenOfTheSameEntryContinuesWhereItHadGot) {
    const std::string url = "http://127.0.0.1/m.mkv";
    platform::settings().setInt(resumeKey(url), 1500);
    open({movie(url)});

    // A codec error before the resume seeks happened: the re-open seeks to the target.
    player(0).reportError("codec error");
    clock.advance(1900);
    ASSERT_EQ(env.players.size(), 2u);
    player(1).reportDuration(5400);
    clock.advance(2000);
    EXPECT_EQ(seekTargets(1), std::vector<std::string>(4, "1500.0000"));

    // Played on to 1600 s, then Try Again: the new player continues at 1600 s and the next
    // save never writes an early position.
    player(1).positionValue = 1600.25;
    player(1).reportError("Failed to open");
    ASSERT_TRUE(controller->hasError());
    controller->tryAgain();
    clock.advance(900);
    ASSERT_EQ(env.players.size(), 3u);
    player(2).reportDuration(5400);
    clock.advance(2000);
    EXPECT_EQ(seekTargets(2), std::vector<std::string>(4, "1600.2500"));
}

TEST_F(Fixture, ClosingOnceSavesReleasesAndRestoresTheWindow) {
    const std::string url = "http://127.0.0.1/m.mkv";
    open({movie(url)});
    // The window was not full screen before, so this is the first of the two switches counted
    // below. The close makes the second when it puts the window back.
    auto enter = controller->_enterOsFullScreenIfDesktop();
    EXPECT_TRUE(env.fullScreen);
    EXPECT_TRUE(controller->enteredOsFullScreen());
    player(0).positionValue = 31;
    player(0).durationValue = 60;

    auto first = controller->_closePlayerScreen();
    // The second close does nothing: the screen is popped once and the window is switched back
    // once.
    auto second = controller->_closePlayerScreen();
    EXPECT_EQ(env.pops, 1);
    EXPECT_TRUE(player(0).stopped);
    EXPECT_TRUE(player(0).released);
    EXPECT_FALSE(env.fullScreen);
    EXPECT_EQ(env.switches, 2);
    EXPECT_EQ(platform::settings().getInt(resumeKey(url)), 31);
    EXPECT_EQ(platform::settings().getInt(resumeKey(url) + "_dur"), 60);

    // Disposal after the close writes nothing more.
    platform::settings().remove(resumeKey(url));
    // The key was removed just before, so a second save would show up by writing it again.
    controller->dispose();
    EXPECT_FALSE(platform::settings().contains(resumeKey(url)));
}

TEST_F(Fixture, AWindowAlreadyFullScreenStaysSo) {
    // The controller undoes a full screen that it entered itself. Here the window was in that
    // state beforehand, so neither entering nor closing asks for a switch.
    env.fullScreen = true;
    open({live("http://127.0.0.1/live")});
    auto enter = controller->_enterOsFullScreenIfDesktop();
    auto close = controller->_closePlayerScreen();
    EXPECT_TRUE(env.fullScreen);
    EXPECT_EQ(env.switches, 0);
    EXPECT_EQ(env.pops, 1);
}

TEST_F(Fixture, DisposalSavesStopsTimersAndReleases) {
    const std::string url = "http://127.0.0.1/m.mkv";
    open({movie(url)});
    auto enter = controller->_enterOsFullScreenIfDesktop();
    player(0).positionValue = 40;
    // Disposal does the work of a close that did not happen: it saves the position, releases the
    // player and puts the window back.
    controller->dispose();
    EXPECT_EQ(platform::settings().getInt(resumeKey(url)), 40);
    EXPECT_TRUE(player(0).released);
    EXPECT_FALSE(env.fullScreen);
    platform::settings().remove(resumeKey(url));
    // Time for four periods of the save timer, with the key removed beforehand, so a timer still
    // running would write it again.
    clock.advance(20000);
    EXPECT_FALSE(platform::settings().contains(resumeKey(url))) << "the 5 s timer stopped";
}

TEST_F(Fixture, VolumeCarriesOverFromPlayerToPlayer) {
    platform::settings().setDouble("last_volume", 0.5);
    open({live("http://127.0.0.1/0"), live("http://127.0.0.1/1")});
    EXPECT_DOUBLE_EQ(controller->volume(), 0.5);
    // A player may report a volume above 100. It is read when the zap replaces the player, limited
    // to 1.0, and handed to the next player as 100.
    player(0).volumeValue = 130;
    controller->selectEntry(1);
    clock.advance(1300);
    ASSERT_EQ(env.players.size(), 2u);
    EXPECT_DOUBLE_EQ(controller->volume(), 1.0) << "clamped to 0..1";
    EXPECT_EQ(player(1).volumeValue, 100);
}

TEST(SeekTarget, ClampedToTheDurationOnlyWhenKnown) {
    // The upper limit applies only to a duration above 0. With 0 or -1 the length is unknown and
    // 150 stays as it is. A target below 0 becomes 0.
    struct Case {
        double target, duration, expected;
    } cases[] = {
        {50, 100, 50}, {150, 100, 100}, {150, 0, 150}, {150, -1, 150}, {-5, 100, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(clampSeekTarget(c.target, c.duration), c.expected)
            << c.target << " of " << c.duration;
    }
    // Four decimals are always written, and the last one is rounded rather than cut, as 0.12345
    // shows.
    EXPECT_EQ(seekTargetText(1500), "1500.0000");
    EXPECT_EQ(seekTargetText(0.12345), "0.1235");
}

TEST(ErrorDetail, AddressesAreRemoved) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Failed to open http://h/live/a/b/1.ts.", "Failed to open"},
        {"  https://x/y  ", ""},
        {"tcp: Connection refused", "tcp: Connection refused"},
        {"see http:// here", "see http:// here"},
        {"a https://x b http://y c", "a  b  c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorDetailText(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace valdora::media

namespace valdora::media {
namespace {

TEST_F(Fixture, ASwitchOfCategoryPlaysItsEntryWithItsOwnResume) {
    const std::string other = "http://127.0.0.1/other.mkv";
    platform::settings().setInt(resumeKey(other), 88);
    open({movie("http://127.0.0.1/first.mkv")}, 0, milliseconds(25 * 60 * 1000));
    // Leaves a codec re-open pending for the old list. The switch has to cancel it and set the
    // count back to 0.
    player(0).reportError("Failed to initialize a decoder for codec 'h264'");
    EXPECT_EQ(controller->codecRetry(), 1);
    controller->switchList({movie("http://127.0.0.1/a.mkv"), movie(other)}, 1);
    EXPECT_EQ(controller->codecRetry(), 0);
    EXPECT_EQ(controller->channelList().size(), 2u);
    EXPECT_EQ(controller->currentEntry().get(catalogue::Field::Url), other);
    // Debounce and release gap, and 1000 ms more, so that a re-open left over from the codec error
    // would have come due as well.
    clock.advance(400 + 900 + 1000);
    ASSERT_GE(env.players.size(), 2u);
    // The newest player is the one on the air. The loadfile check below proves that it belongs to
    // the entry chosen from the new list.
    FakePlayer& opened = *env.players.back();
    EXPECT_LT(indexOf(opened.calls, "command loadfile " + other + " append"), opened.calls.size());
    opened.reportDuration(600);
    clock.advance(2000);
    EXPECT_EQ(opened.seeks.size(), 4u);
    // The stored 88 s of this entry are used, not the 1500 s the controller was opened with.
    EXPECT_EQ(opened.seeks.front().target, "88.0000");
}

TEST(StreamEnd, OnlyAMovieOrEpisodePlayedToItsEndIsComplete) {
    // An end counts as complete for a film or an episode near its known length: 3598 of 3600 s is
    // close enough, 40 of 75 s is not. With a duration of 0 there is no end to compare with, so it
    // counts as a failure. A live entry, or one without a type, has failed whenever it ends, even
    // at 90 of 90 s.
    struct Case {
        const char* type;
        double position;
        double duration;
        bool failure;
    };
    const Case cases[] = {
        {"Movie", 74.9, 75, false}, {"Series", 3598, 3600, false}, {"Movie", 40, 75, true},
        {"Movie", 40, 0, true},     {"Live", 90, 90, true},        {"", 90, 90, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(streamEndIsFailure(c.type, c.position, c.duration), c.failure)
            << c.type << " at " << c.position << " of " << c.duration;
    }
}

// The reports both error views read: the full-screen player's and the preview's.
TEST(StreamReports, ErrorTextsAndEndsByKind) {
    // The duration is 75 s in each case. With an error text, the text alone decides the report
    // here. With an empty one, the type and the position do: a film at 74 s is complete, at 40 s
    // it has failed, and a live stream has failed even at 75 s.
    struct Case {
        const char* error;
        const char* type;
        double position;
        StreamReport report;
    };
    const Case cases[] = {
        {"Could not open/initialize audio device -> no sound.", "Live", 0, StreamReport::Harmless},
        {"Seek failed", "Movie", 0, StreamReport::Harmless},
        {"seek: not possible", "Movie", 0, StreamReport::Harmless},
        {"Failed to initialize a decoder for codec 'hevc'.", "Movie", 0, StreamReport::CodecError},
        {"loading failed", "Live", 0, StreamReport::Failed},
        {"tcp: Connection refused", "Movie", 0, StreamReport::Failed},
        {"", "Movie", 74, StreamReport::Completed},
        {"", "Movie", 40, StreamReport::Failed},
        {"", "Live", 75, StreamReport::Failed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyStreamEnd(c.error, c.type, c.position, 75), c.report)
            << "\"" << c.error << "\" " << c.type << " at " << c.position;
        // An error at the end of a stream has to be judged like the same error reported while it
        // plays, so both functions are compared. An empty text has no meaning for the second one
        // and is left out.
        if (*c.error != '\0') {
            EXPECT_EQ(classifyStreamError(c.error), c.report) << c.error;
        }
    }
}

TEST_F(Fixture, AStreamThatEndsOrDropsShowsWhatHappened) {
    open({live("http://127.0.0.1/live.ts")});
    player(0).positionValue = 90;
    player(0).reportEnd();
    EXPECT_TRUE(controller->hasError()) << "a live stream that ends has dropped";
    // The stream gave no reason, so the error view is shown with an empty message and no invented
    // text.
    EXPECT_EQ(controller->errorMessage(), "");
    controller.reset();
    env.players.clear();

    open({movie("http://127.0.0.1/m.mkv")});
    player(0).durationValue = 75;
    player(0).positionValue = 74.8;
    player(0).reportEnd();
    EXPECT_FALSE(controller->hasError());
    EXPECT_EQ(env.completions, 1) << "a movie at its end keeps its last frame";

    // The position still says that the film is at its end, yet a reported reason outweighs it, and
    // the error view appears with that text.
    player(0).reportEnd("loading failed");
    EXPECT_TRUE(controller->hasError());
    EXPECT_EQ(controller->errorMessage(), "loading failed");
}

TEST_F(Fixture, TheEndOfAPlayerLeftByAZapChangesNothing) {
    open({live("http://127.0.0.1/1.ts"), live("http://127.0.0.1/2.ts")});
    controller->selectEntry(1);
    clock.advance(400 + 900);
    ASSERT_EQ(env.players.size(), 2u);
    // Both forms of an end are tried, with and without a reason. For a live entry either one would
    // bring up the error view if it came from the current player.
    player(0).reportEnd("loading failed");
    player(0).reportEnd();
    EXPECT_FALSE(controller->hasError());
}

}  // namespace
}  // namespace valdora::media
