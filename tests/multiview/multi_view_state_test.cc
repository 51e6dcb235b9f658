// The multi-view's slot model under a fake player and a fake clock: overlapping starts, the
// recovery ladder, the error filter, the stall watchdog, the sound rule, stepping, restoring the
// stored slots and layout, and the order in which closing releases the players.
#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/media/playback_options.h"
#include "app/multiview/multi_view_state.h"
#include "platform/settings_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_env.h"

namespace valdora::multiview {
namespace {

using catalogue::ChannelRecord;
using catalogue::Field;

using testing::FakeClock;

// Every call that matters for ordering, as "p<n> <what>".
using Journal = std::vector<std::string>;

// A player without libmpv. It remembers what the slot asked of it, answers "loadfile" at once, and
// lets a test set `state` and raise events by hand. Stop, release and unsubscribe are written to
// the journal shared by the players, so the order between two players can be checked.
class FakeSlotPlayer : public SlotPlayer {
public:
    FakeSlotPlayer(int id, FakeClock& clock, Journal& journal)
        : id(id), m_clock(clock), m_journal(journal) {}

    bool setOption(const std::string&, const std::string&) override { return true; }
    void initialize() override {}
    // Setting "pause" also changes what slotState() reports: "no" means playing, another value
    // means paused.
    bool setProperty(const std::string& name, const std::string& value) override {
        properties[name] = value;
        if (name == "pause") {
            state.playing = value == "no";
        }
        return true;
    }
    bool setPropertyList(const std::string&, const std::vector<std::string>&) override {
        return true;
    }
    void command(const std::vector<std::string>& args) override {
        if (args.at(0) == "loadfile") {
            opened = args.at(1);
            if (failOpen) {
                throw std::runtime_error("loading failed");
            }
            if (opens) {
                // Opened is raised inside the call, so a slot hears it only if it subscribed
                // before loading.
                emit(SlotEvent::Opened);
            }
        }
    }
    void setVolume(double value) override { volumeSet = value; }
    void bindVideo(const media::VideoControllerConfig& config) override { hwdec = config.hwdec; }
    double position() const override { return state.position; }
    double duration() const override { return state.duration; }
    double volume() const override { return volumeSet; }
    platform::Task<std::string> propertyText(std::string) override { co_return std::string(); }
    platform::Task<void> stop() override {
        note("stop");
        stopped = true;
        co_return;
    }
    platform::Task<void> release() override {
        if (releaseDelayMs > 0) {
            co_await m_clock.sleep(releaseDelayMs);
        }
        note("release");
        released = true;
    }

    SlotPlayerState slotState() const override {
        // Counted so that the closing test can prove that nothing polls the player any more.
        ++stateReads;
        return state;
    }
    SubscriptionId subscribe(SlotEvent event, Handler handler) override {
        SubscriptionId id = ++m_nextId;
        m_handlers[id] = {event, std::move(handler)};
        return id;
    }
    platform::Task<void> unsubscribe(SubscriptionId subscription) override {
        note("unsubscribe");
        m_handlers.erase(subscription);
        co_return;
    }

    void emit(SlotEvent event, const std::string& text = "") {
        // Works on a copy because a handler may unsubscribe while the event is being delivered, as
        // an error that starts a reconnect can, and erasing from the map under the loop would
        // break the iteration. A handler removed this way is still called in the current round.
        auto handlers = m_handlers;
        for (auto& [id, entry] : handlers) {
            if (entry.first == event) {
                entry.second(text);
            }
        }
    }
    std::size_t subscriptions() const { return m_handlers.size(); }

    const int id;
    SlotPlayerState state;
    std::map<std::string, std::string> properties;
    std::string opened;
    std::string hwdec;
    // -1 tells a volume that was not set from one set to 0.
    double volumeSet = -1;
    bool failOpen = false;
    // Whether the stream answers once it is asked for (a 404 never does).
    bool opens = true;
    bool stopped = false;
    bool released = false;
    unsigned releaseDelayMs = 0;
    mutable int stateReads = 0;

private:
    void note(const std::string& what) {
        m_journal.push_back("p" + std::to_string(id) + " " + what);
    }

    FakeClock& m_clock;
    Journal& m_journal;
    SubscriptionId m_nextId = 0;
    std::map<SubscriptionId, std::pair<SlotEvent, Handler>> m_handlers;
};

// Supplies the model with fake players, fake time and a journal in place of the screen. The list
// keeps a player after its slot has let it go, which is how tests check that a superseded or
// replaced one was released. The switches are read when a player is created, so changing one
// leaves existing players as they are.
class FakeEnvironment : public MultiViewEnvironment {
public:
    explicit FakeEnvironment(FakeClock& clock) : m_clock(clock) {}

    platform::Task<std::shared_ptr<SlotPlayer>> createPlayer() override {
        if (failCreate) {
            // The message carries a login inside an address, so the test can check that the log
            // leaves it out.
            throw std::runtime_error("mpv_create failed for http://host/live/user/pass/1.ts");
        }
        if (!createDelaysMs.empty()) {
            unsigned delay = createDelaysMs.front();
            // The delay is taken off the list before the wait, so an overlapping start gets the
            // next one, or none.
            createDelaysMs.erase(createDelaysMs.begin());
            co_await m_clock.sleep(delay);
        }
        // Numbered after the wait: with a delayed first start the second start's player is number
        // 1 and the late one number 2.
        auto player = std::make_shared<FakeSlotPlayer>(static_cast<int>(players.size()) + 1,
                                                       m_clock, journal);
        player->failOpen = failOpen;
        player->opens = streamsOpen;
        players.push_back(player);
        co_return player;
    }
    platform::Task<void> sleep(unsigned ms) override { return m_clock.sleep(ms); }
    Clock::time_point now() const override {
        // Shifted by 1,000,000 ms so that fake time 0 differs from a default-constructed time
        // point.
        return Clock::time_point(std::chrono::milliseconds(m_clock.now() + 1000000));
    }
    bool shown() const override { return isShown; }
    void changed() override { ++changes; }
    platform::Task<void> waitFrame() override {
        journal.push_back("frame");
        co_return;
    }
    void popScreen() override {
        journal.push_back("pop");
        isShown = false;
    }
    platform::Task<void> openFullscreen(ChannelRecord entry) override {
        fullscreenOpened.push_back(std::string(entry.get(Field::Url)));
        co_await m_clock.sleep(1000);
    }

    std::vector<std::shared_ptr<FakeSlotPlayer>> players;
    std::vector<std::string> fullscreenOpened;
    Journal journal;
    bool isShown = true;
    bool failCreate = false;
    bool failOpen = false;
    bool streamsOpen = true;
    std::vector<unsigned> createDelaysMs;
    int changes = 0;

private:
    FakeClock& m_clock;
};

// An entry; a null category or type leaves the key out.
ChannelRecord channel(const std::string& name, const char* category, const char* type = "Live") {
    ChannelRecord::Builder builder;
    builder.set(Field::Name, name).set(Field::Url, "http://127.0.0.1:9/" + name);
    if (category) {
        builder.set(Field::Category, category);
    }
    if (type) {
        builder.set(Field::Type, type);
    }
    return builder.build();
}

catalogue::Catalogue catalogueOf(std::vector<ChannelRecord> records) {
    return std::make_shared<const std::vector<ChannelRecord>>(std::move(records));
}

// Drives a real MultiViewScreenState by calling it as the screen would and moving the fake clock.
// The helpers take slot numbers, while env.players is in order of creation, so players.back() is
// the newest player.
class SlotModel : public ::testing::Test {
protected:
    // The settings outlive a test, and start() would restore the slots and the layout an earlier
    // one stored.
    void SetUp() override {
        auto& store = platform::settings();
        store.remove(kLayoutCountKey);
        for (int i = 0; i < kSlotCount; ++i) {
            store.remove(slotUrlKey(i));
        }
    }

    // May be called again within a test. `env` carries over, with its players and switches, and so
    // do the stored slots, which start() restores.
    MultiViewScreenState& open(std::vector<ChannelRecord> records) {
        state = std::make_unique<MultiViewScreenState>(env, catalogueOf(std::move(records)));
        state->start();
        return *state;
    }

    static std::string urlOf(const ChannelRecord& record) {
        return std::string(record.get(Field::Url));
    }

    FakeSlotPlayer* slotPlayer(int slot) const {
        return dynamic_cast<FakeSlotPlayer*>(state->player(slot));
    }

    // A slot that plays with a picture and whose position moves on at every call.
    void playing(int slot, double position = 1) {
        auto* player = slotPlayer(slot);
        ASSERT_NE(player, nullptr);
        player->state.playing = true;
        // A width above 0 means there is a picture; the watchdog leaves a slot with width 0 alone.
        player->state.videoWidth = 320;
        player->state.position = position;
    }

    // The slot's picture moves on, a second each second, for `ms`.
    void playOn(int slot, long long ms) {
        // The slot must already hold a player, as its position is read here before playing()
        // checks for one.
        playing(slot, slotPlayer(slot)->state.position);
        for (long long t = 0; t < ms; t += 1000) {
            // The position moves before the clock, so a check that falls on this second sees the
            // change. 16000 ms make 16 steps and 0 ms none.
            slotPlayer(slot)->state.position += 1;
            clock.advance(1000);
        }
    }

    // The state refers to the environment and the environment to the clock; in this order they are
    // destroyed from the state backwards.
    FakeClock clock;
    FakeEnvironment env{clock};
    std::unique_ptr<MultiViewScreenState> state;
};

// Tests pick by index: 0 to 2 share a category, 3 is the film, and 4 to 6 vary an empty and a
// missing category or type.
const std::vector<ChannelRecord> kNews = {channel("a", "News"), channel("b", "News"),
                                          channel("c", "News"), channel("m", "Film", "Movie"),
                                          channel("x", ""),     channel("y", nullptr, nullptr),
                                          channel("z", nullptr)};

TEST_F(SlotModel, TheLaterOfTwoOverlappingStartsEndsAsTheOnlyPlayer) {
    open(kNews);
    state->pickChannel(0, kNews[0]);
    ASSERT_EQ(env.players.size(), 1u);
    auto first = env.players[0];
    first->releaseDelayMs = 500;

    // The first restart waits for the slow release; the second finds the slot already empty
    // and builds at once; the first finishes later and must not take the slot.
    state->pickChannel(0, kNews[1]);
    state->pickChannel(0, kNews[2]);
    ASSERT_EQ(env.players.size(), 2u);
    EXPECT_EQ(env.players[1]->opened, urlOf(kNews[2]));
    // Here the release ends and the first restart resumes. It has to see that a later start owns
    // the slot before it builds a player or stores its address.
    clock.advance(500);
    EXPECT_EQ(env.players.size(), 2u) << "the superseded start built a player";
    EXPECT_EQ(state->player(0), env.players[1].get());
    EXPECT_TRUE(first->released);
    EXPECT_FALSE(env.players[1]->released);
    EXPECT_EQ(platform::settings().getString(slotUrlKey(0)), urlOf(kNews[2]))
        << "the superseded start stored its address over the later one";
}

TEST_F(SlotModel, AnOlderStartWhosePlayerArrivesLateReleasesItsOwnPlayer) {
    open(kNews);
    // One delay, taken by the first start. The second finds the list empty, so its player arrives
    // first and is players[0].
    env.createDelaysMs = {500};
    state->pickChannel(0, kNews[0]);
    state->pickChannel(0, kNews[1]);
    ASSERT_EQ(env.players.size(), 1u);
    auto later = env.players[0];
    EXPECT_EQ(later->opened, urlOf(kNews[1]));
    clock.advance(500);
    ASSERT_EQ(env.players.size(), 2u);
    auto late = env.players[1];
    EXPECT_EQ(state->player(0), later.get());
    EXPECT_TRUE(late->stopped && late->released) << "the late player was left running";
    EXPECT_TRUE(late->opened.empty());
    EXPECT_FALSE(later->released);
}

TEST_F(SlotModel, EachSlotPlayerGetsTheFixedBufferAndItsOwnOptions) {
    // Both are the user's settings. The buffer of 200 is ignored for the fixed 33554432 bytes,
    // which is 32 * 1024 * 1024, but the decoder mode "sw" is followed and gives hwdec "no".
    platform::settings().setInt("buffer_size_mb", 200);
    platform::settings().setString("decoder_mode", "sw");
    open(kNews);
    state->pickChannel(1, kNews[3]);
    auto& player = *env.players.at(0);
    EXPECT_EQ(player.properties["demuxer-max-bytes"], "33554432");
    EXPECT_EQ(player.properties["video-sync"], "audio");
    EXPECT_EQ(player.properties["network-timeout"], "8");
    EXPECT_EQ(player.properties["pause"], "no") << "a slot always plays at once";
    EXPECT_EQ(player.hwdec, "no");
    EXPECT_EQ(state->status(1), SlotStatus::Playing);
    // SetUp clears the layout and slot keys only, so these two would reach the next test.
    platform::settings().remove("buffer_size_mb");
    platform::settings().remove("decoder_mode");
}

TEST_F(SlotModel, FourFailingStartsInARowEndInTheErrorView) {
    open(kNews);
    // Creating the player fails, so each start fails at once. The first start at 0 s and the
    // reconnects at 4, 8 and 12 s make four failures; the counter stops at 3 and the fourth
    // failure gives the error view.
    env.failCreate = true;
    std::string log = testing::capturedStderr([&] { state->pickChannel(0, kNews[0]); });
    EXPECT_NE(log.find("[Multi-View Slot 0] Init failed: "), std::string::npos) << log;
    EXPECT_EQ(log.find("user/pass"), std::string::npos) << "credentials reached the log: " << log;
    EXPECT_NE(
        log.find("[Multi-View Slot 0] Bağlantı koptu. 4sn sonra yeniden bağlanılıyor (1/3)..."),
        std::string::npos)
        << log;
    for (int expected : {1, 2, 3}) {
        EXPECT_EQ(state->retryCount(0), expected);
        EXPECT_EQ(state->status(0), SlotStatus::Reconnecting);
        // Stopping 1 ms short of the 4-second wait and then adding it pins the moment of the
        // reconnect.
        clock.advance(3999);
        EXPECT_EQ(state->retryCount(0), expected) << "reconnected before 4 s";
        clock.advance(1);
    }
    EXPECT_EQ(state->status(0), SlotStatus::Failed);
    EXPECT_FALSE(state->reconnecting(0));

    // The error view's retry is one more start without a fresh count: it fails straight back.
    state->_initPlayer(0, urlOf(kNews[0])).detach();
    EXPECT_EQ(state->status(0), SlotStatus::Failed);
    env.failCreate = false;
    state->_initPlayer(0, urlOf(kNews[0])).detach();
    EXPECT_EQ(state->status(0), SlotStatus::Playing);
    EXPECT_EQ(state->retryCount(0), 3) << "an open alone is no proof the stream works";
    // 16 seconds of moving picture are longer than the 12 seconds a stall takes to count, so the
    // counter goes back to 0.
    playOn(0, 16000);
    EXPECT_EQ(state->retryCount(0), 0);
}

// A stream that opens and then fails again the same way (an HLS channel whose later segments
// are gone) counts each round; only one that plays on between its failures for as long as a
// stall takes to count keeps reconnecting for ever.
TEST_F(SlotModel, AReconnectThatFailsAgainBeforePlayingOnCountsAsAFailedRound) {
    struct Case {
        const char* name;
        long long playsMs;  // how long each round plays before its failure
        bool reachesErrorView;
    };
    const Case cases[] = {
        {"fails as soon as it opens", 0, true},
        {"fails after a few seconds", 6000, true},
        {"plays on between failures", 16000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(kNews);
        state->pickChannel(0, kNews[0]);
        // Where the count adds up, the fourth error ends the loop: one first player and three
        // reconnects make 4. Where each round plays long enough, the count returns to 0 before
        // each error, so six rounds give 1 + 6 = 7 players and a final count of 1.
        for (int round = 0; round < 6 && !state->failed(0); ++round) {
            playOn(0, c.playsMs);
            env.players.back()->emit(SlotEvent::ErrorText, "Failed to recognize file format.");
            if (state->reconnecting(0)) {
                clock.advance(4000);
            }
        }
        EXPECT_EQ(state->failed(0), c.reachesErrorView);
        EXPECT_EQ(env.players.size(), c.reachesErrorView ? 4u : 7u);
        if (!c.reachesErrorView) {
            EXPECT_EQ(state->retryCount(0), 1);
        }
        state.reset();
        env.players.clear();
        // Without this the next case would open with the slot already restored.
        platform::settings().remove(slotUrlKey(0));
    }
}

// An HLS live channel whose first segments exist and the rest answer 404: libmpv plays them and
// then reaches the end. The slot takes that as a failure at the next check, and each reconnect
// starts where the picture stopped instead of replaying it, so the rounds end in the error view.
TEST_F(SlotModel, ALiveStreamThatEndsReconnectsWhereItStoppedAndEndsInTheErrorView) {
    open(kNews);
    state->pickChannel(0, kNews[0]);
    EXPECT_EQ(env.players.back()->properties.count("start"), 0u) << "a new entry resumed";
    // From position 0, 12 seconds of play bring it to 12, the value each reconnect has to pass as
    // "start".
    playOn(0, 12000);
    auto& ended = env.players.back()->state;
    ended.playing = false;
    ended.completed = true;
    // The end is found by polling, and the next check comes within 3 seconds.
    std::string log = testing::capturedStderr([&] { clock.advance(3000); });
    EXPECT_NE(log.find("[Multi-View Slot 0] Yayın beklenmedik şekilde sona erdi"),
              std::string::npos)
        << log;
    EXPECT_EQ(state->status(0), SlotStatus::Reconnecting);
    for (int round = 1; round <= 3; ++round) {
        EXPECT_EQ(state->retryCount(0), round);
        clock.advance(4000);
        ASSERT_EQ(state->status(0), SlotStatus::Playing);
        // The test does not move the reconnected players on, and the start stays at 12 in each
        // round instead of following their own position.
        EXPECT_EQ(env.players.back()->properties["start"], media::seekTargetText(12));
        env.players.back()->emit(SlotEvent::Opened);
        // Each new stream ends at the next check without having played on, so the counter is not
        // cleared and the end after the third reconnect is the fourth failure.
        env.players.back()->state.completed = true;
        clock.advance(3000);
    }
    EXPECT_EQ(state->status(0), SlotStatus::Failed);

    // Another entry starts from its beginning.
    state->pickChannel(0, kNews[1]);
    EXPECT_EQ(env.players.back()->properties.count("start"), 0u);
}

TEST_F(SlotModel, TheRingShowsWhileThePictureStandsStill) {
    open(kNews);
    state->pickChannel(0, kNews[0]);
    playOn(0, 6000);
    EXPECT_FALSE(state->showsProgress(0));
    const int changes = env.changes;
    // Six seconds without movement bring the ring, well before the 12 seconds at which the
    // watchdog would restart the slot.
    clock.advance(6000);
    EXPECT_TRUE(state->showsProgress(0)) << "a frozen picture with no sign";
    EXPECT_GT(env.changes, changes) << "the frozen slot does not redraw its tile";
    playOn(0, 3000);
    EXPECT_FALSE(state->showsProgress(0));
}

TEST_F(SlotModel, AStreamThatNeverOpensReachesTheErrorViewAfterThreeReconnects) {
    open(kNews);
    env.streamsOpen = false;
    state->pickChannel(0, kNews[0]);
    auto failStart = [&] {
        // One failed start raises two errors. The first begins the reconnect and the second must
        // not count again, or the count would rise by 2 each round.
        env.players.back()->emit(SlotEvent::ErrorText, "Failed to open http://127.0.0.1:9/a.");
        env.players.back()->emit(SlotEvent::ErrorText, "loading failed");
    };
    for (int expected : {1, 2, 3}) {
        failStart();
        EXPECT_EQ(state->retryCount(0), expected);
        EXPECT_EQ(state->status(0), SlotStatus::Reconnecting);
        clock.advance(4000);
        EXPECT_EQ(state->status(0), SlotStatus::Playing);
    }
    failStart();
    EXPECT_EQ(state->status(0), SlotStatus::Failed);
    clock.advance(60000);
    EXPECT_EQ(env.players.size(), 4u) << "the failed slot kept reconnecting";

    // A stream that opens and plays on starts its count afresh.
    env.streamsOpen = true;
    state->_initPlayer(0, urlOf(kNews[0])).detach();
    EXPECT_EQ(state->status(0), SlotStatus::Playing);
    playOn(0, 16000);
    EXPECT_EQ(state->retryCount(0), 0);
}

// Remove and Change act at once in every state of a failing slot, and nothing of the failing
// stream comes back: no reconnect, no late player, no stored address.
TEST_F(SlotModel, RemoveAndChangeActAtOnceOnAFailingSlot) {
    struct Case {
        const char* name;
        int errorsBefore;    // failing starts before the user acts
        bool startInFlight;  // the user acts while a start is still building its player
    };
    const Case cases[] = {
        {"reconnecting", 1, false},
        {"reconnecting, two rounds", 2, false},
        {"failed", 4, false},
        {"while a reconnect builds its player", 1, true},
    };
    for (const Case& c : cases) {
        for (bool change : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (change ? ", changed" : ", removed"));
            platform::settings().remove(slotUrlKey(0));
            open(kNews);
            env.streamsOpen = false;
            env.players.clear();
            env.createDelaysMs.clear();
            state->pickChannel(0, kNews[0]);
            // No wait follows the last error. One or two errors therefore leave the slot waiting
            // for its reconnect, and four leave it in the error view.
            for (int round = 0; round < c.errorsBefore; ++round) {
                env.players.back()->emit(SlotEvent::ErrorText, "loading failed");
                if (round + 1 < c.errorsBefore) {
                    clock.advance(4000);
                }
            }
            if (c.startInFlight) {
                // The reconnect begins after 4 seconds and then spends another second building its
                // player, so the user acts in between.
                env.createDelaysMs = {1000};
                clock.advance(4000);
            }
            env.streamsOpen = true;
            const std::size_t before = env.players.size();
            if (change) {
                // The pending delay was already taken by the reconnect, so this start builds at
                // once.
                state->pickChannel(0, kNews[1]);
                EXPECT_EQ(state->status(0), SlotStatus::Playing);
                EXPECT_EQ(state->retryCount(0), 0);
            } else {
                state->_clearSlot(0);
                EXPECT_EQ(state->status(0), SlotStatus::Empty);
            }
            // Long enough for a waiting reconnect and a delayed player to show up if they were not
            // called off.
            clock.advance(30000);
            if (change) {
                ASSERT_TRUE(state->slotChannel(0));
                EXPECT_EQ(urlOf(*state->slotChannel(0)), urlOf(kNews[1]));
                EXPECT_EQ(state->status(0), SlotStatus::Playing);
                ASSERT_NE(slotPlayer(0), nullptr);
                EXPECT_EQ(slotPlayer(0)->opened, urlOf(kNews[1]));
                EXPECT_EQ(platform::settings().getString(slotUrlKey(0)), urlOf(kNews[1]));
            } else {
                EXPECT_EQ(state->status(0), SlotStatus::Empty);
                EXPECT_EQ(state->player(0), nullptr) << "a late start took the emptied slot";
                EXPECT_FALSE(platform::settings().getString(slotUrlKey(0)))
                    << "the removed slot would come back on the next opening";
            }
            for (const auto& player : env.players) {
                if (player.get() != state->player(0)) {
                    EXPECT_TRUE(player->released) << "player " << player->id << " was left";
                }
            }
            // A start in flight still delivers its player, which is then released, so it counts as
            // one more. The change adds another, and a removal none: with both, the list grows by
            // 2.
            const std::size_t started = (change ? 1u : 0u) + (c.startInFlight ? 1u : 0u);
            EXPECT_EQ(env.players.size(), before + started)
                << "the failing stream was started again";
            state.reset();
        }
    }
}

// The tile shows its progress ring whenever there is no picture to wait for silently: while it
// starts, while a reconnect waits, and over the video until the stream opens or while it buffers.
TEST_F(SlotModel, TheProgressRingShowsUntilTheStreamOpensAndWhileItBuffers) {
    open(kNews);
    env.streamsOpen = false;
    // The player arrives after a second, and with streamsOpen off it does not report Opened. The
    // ring therefore has to cover two phases: building the player, and waiting for the stream
    // behind a status that already reads Playing.
    env.createDelaysMs = {1000};
    state->pickChannel(0, kNews[0]);
    EXPECT_EQ(state->status(0), SlotStatus::Starting);
    EXPECT_TRUE(state->showsProgress(0));
    clock.advance(1000);
    ASSERT_EQ(state->status(0), SlotStatus::Playing);
    EXPECT_TRUE(state->showsProgress(0)) << "a black slot with no ring while the stream opens";
    env.players.back()->emit(SlotEvent::ErrorText, "loading failed");
    EXPECT_TRUE(state->showsProgress(0));
    clock.advance(4000);
    ASSERT_EQ(state->status(0), SlotStatus::Playing);
    EXPECT_TRUE(state->showsProgress(0)) << "the reconnected slot went black with no ring";
    const int changes = env.changes;
    env.players.back()->emit(SlotEvent::Opened);
    EXPECT_GT(env.changes, changes) << "the opened stream does not redraw its tile";
    EXPECT_FALSE(state->showsProgress(0));
    // Set without an event: showsProgress() reads the player's state when it is asked.
    env.players.back()->state.buffering = true;
    EXPECT_TRUE(state->showsProgress(0));
    state->_clearSlot(0);
    EXPECT_FALSE(state->showsProgress(0));
}

TEST_F(SlotModel, TheActiveSlotsControlsStayWhileHeldAndHideAfterLettingGo) {
    open(kNews);
    state->pickChannel(0, kNews[0]);
    EXPECT_TRUE(state->controlsVisible());
    state->holdControls(0, true);
    // Three times the hiding time passes while held; letting go then starts a full new count.
    clock.advance(3 * kControlsHideMs);
    EXPECT_TRUE(state->controlsVisible()) << "hidden under the pointer";
    state->holdControls(0, false);
    clock.advance(kControlsHideMs - 1);
    EXPECT_TRUE(state->controlsVisible());
    clock.advance(1);
    EXPECT_FALSE(state->controlsVisible());

    // Another slot held keeps nothing of the active slot's controls.
    state->holdControls(1, true);
    state->_showControls();
    clock.advance(kControlsHideMs);
    EXPECT_FALSE(state->controlsVisible());
}

// A channel that answers 404: libmpv logs the failure and then ends the file with an error, and
// the stream never opens. Each start counts one round, and the fourth failing start shows the
// error view instead of reconnecting for ever.
TEST_F(SlotModel, GoingToTheBackgroundPausesEverySlot) {
    open(kNews);
    state->setLayout(4);
    // Slot 1 stays empty, so pausing has to step over a slot without a player.
    for (int i : {0, 2, 3}) {
        state->pickChannel(i, kNews[static_cast<std::size_t>(i)]);
    }
    state->pauseForBackground();
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(slotPlayer(i)->properties["pause"], "yes") << "slot " << i;
    }
}

TEST_F(SlotModel, OnlyRealStreamErrorsStartAReconnect) {
    struct Case {
        const char* text;
        bool reconnects;
    };
    // "seek failed" and "Seek to 12.0 failed" show that the filter does not depend on the capital
    // letter.
    const Case cases[] = {
        {"Failed to recognize file format.", true},
        {"tcp: Connection refused", true},
        {"seek failed", false},
        {"Seek to 12.0 failed", false},
        {"ffmpeg/demuxer: hls: bad segment", false},
        // A machine without sound must not lose its picture every 4 s.
        {"Could not open/initialize audio device -> no sound.", false},
        // ... nor a stream with sound only, which libmpv then ends with this error.
        {"audio output initialization failed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        open(kNews);
        state->pickChannel(0, kNews[0]);
        std::string log = testing::capturedStderr(
            [&] { env.players.back()->emit(SlotEvent::ErrorText, c.text); });
        // Each error text is logged, including those that are filtered out of reconnecting.
        EXPECT_NE(log.find("[Multi-View Slot 0] Error: "), std::string::npos) << log;
        EXPECT_EQ(state->reconnecting(0), c.reconnects);
        state.reset();
    }
}

TEST_F(SlotModel, TheWatchdogRestartsOnlyAStalledSlotWithPicture) {
    struct Case {
        const char* name;
        const char* type;
        SlotPlayerState player;
        double stepPerCheck;  // how far the position moves between checks
        bool restarts;
    };
    // The braces give playing, buffering and completed, then position and duration, then the
    // picture's width. A step of 0.0000001 seconds is 0.1 microseconds and counts as standing
    // still, and buffering counts as a stall even while the position moves.
    const Case cases[] = {
        {"moving", "Live", {true, false, false, 0, 0, 320}, 0.5, false},
        {"stuck", "Live", {true, false, false, 0, 0, 320}, 0, true},
        {"below one microsecond", "Live", {true, false, false, 0, 0, 320}, 0.0000001, true},
        {"buffering while moving", "Live", {true, true, false, 0, 0, 320}, 0.5, true},
        {"paused", "Live", {false, false, false, 0, 0, 320}, 0, false},
        {"audio only", "Live", {true, false, false, 0, 0, 0}, 0, false},
        // A live stream that ended is restarted at once (a test of its own).
        {"ended movie", "Movie", {false, false, true, 0, 0, 320}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChannelRecord entry = channel("s", "Any", c.type);
        open({entry});
        state->pickChannel(0, entry);
        auto player = env.players.back();
        player->state = c.player;
        // Checks come 3 seconds apart. At 3, 6 and 9 seconds no case restarts; 2999 ms more change
        // nothing, and the last millisecond reaches the check at 12 seconds.
        for (int check = 0; check < 3; ++check) {
            clock.advance(3000);
            player->state.position += c.stepPerCheck;
            EXPECT_FALSE(state->reconnecting(0)) << "restarted after " << clock.now() << " ms";
        }
        clock.advance(2999);
        EXPECT_FALSE(state->reconnecting(0));
        std::string log = testing::capturedStderr([&] { clock.advance(1); });
        EXPECT_EQ(state->reconnecting(0), c.restarts);
        if (c.restarts) {
            EXPECT_NE(log.find("[Multi-View Slot 0] Yayın donması veya uzun süreli yükleme "
                               "kilitlenmesi algılandı (12sn). Yeniden başlatılıyor..."),
                      std::string::npos)
                << log;
        }
        state.reset();
    }
}

TEST_F(SlotModel, OnlyTheActiveUnmutedSlotIsHeard) {
    open(kNews);
    state->setLayout(4);
    for (int i = 0; i < 4; ++i) {
        state->pickChannel(i, kNews[static_cast<std::size_t>(i)]);
    }
    auto volumes = [&] {
        std::vector<int> out;
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<int>(slotPlayer(i)->volumeSet));
        }
        return out;
    };
    // Picking a channel for a slot does not make it active: slot 0 keeps the sound though slot 3
    // was filled last.
    EXPECT_EQ(volumes(), (std::vector<int>{100, 0, 0, 0}));
    state->_selectActiveSlot(2);
    EXPECT_EQ(volumes(), (std::vector<int>{0, 0, 100, 0}));
    state->_toggleMute();
    EXPECT_EQ(volumes(), (std::vector<int>{0, 0, 0, 0}));
    state->_selectActiveSlot(1);
    EXPECT_EQ(volumes(), (std::vector<int>{0, 0, 0, 0})) << "selecting while muted gave sound";
    state->_toggleMute();
    EXPECT_EQ(volumes(), (std::vector<int>{0, 100, 0, 0}));
    // A player started later takes the rule after its open.
    state->_changeChannel(3, 1);
    // Slot 3 holds the only film, so its step leads back to the same entry, and the slot stays
    // silent.
    EXPECT_EQ(volumes(), (std::vector<int>{0, 100, 0, 0}));
}

TEST_F(SlotModel, SteppingWrapsWithinTheEntrysTypeAndCategory) {
    struct Case {
        std::size_t from;
        int delta;
        std::size_t to;
    };
    // x has an empty category, y neither category nor type, z no category: y and z step
    // among each other ("Live", "Diğer"), x alone, and the movie d never reaches the news.
    const std::vector<ChannelRecord> records = {
        kNews[0], kNews[1], kNews[2], kNews[3],
        kNews[4], kNews[5], kNews[6], channel("d", "News", "Movie")};
    // Case {2, 1, 0} goes forward from c past the end to a, and {0, -1, 2} backwards from a to c.
    // An entry alone in its group, as the two films in different categories are, steps to itself.
    const Case cases[] = {{2, 1, 0},  {0, -1, 2}, {1, 1, 2}, {3, 1, 3},
                          {4, -1, 4}, {5, 1, 6},  {6, 1, 5}, {7, 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.delta));
        // From the second case on, start() restores what the case before stored; pickChannel then
        // replaces it.
        open(records);
        state->pickChannel(0, records[c.from]);
        state->_changeChannel(0, c.delta);
        ASSERT_TRUE(state->slotChannel(0));
        EXPECT_EQ(urlOf(*state->slotChannel(0)), urlOf(records[c.to]));
        EXPECT_EQ(env.players.back()->opened, urlOf(records[c.to]));
        state.reset();
    }
}

TEST_F(SlotModel, RestoreBringsBackTheStoredLayoutAndSlotsThatAreInTheCatalogue) {
    auto& store = platform::settings();
    store.setInt(kLayoutCountKey, 4);
    // The stored slots are an address in the catalogue, an empty text, an address the catalogue
    // does not hold, and again a known one. The unknown one leaves the slot empty but keeps its
    // setting.
    store.setString(slotUrlKey(0), urlOf(kNews[0]));
    store.setString(slotUrlKey(1), "");
    store.setString(slotUrlKey(2), "http://127.0.0.1:9/gone");
    store.setString(slotUrlKey(3), urlOf(kNews[2]));
    open(kNews);
    EXPECT_EQ(state->layoutCount(), 4);
    EXPECT_EQ(state->status(0), SlotStatus::Playing);
    EXPECT_EQ(state->status(1), SlotStatus::Empty);
    EXPECT_EQ(state->status(2), SlotStatus::Empty);
    EXPECT_EQ(store.getString(slotUrlKey(2)), "http://127.0.0.1:9/gone")
        << "a slot missing from this catalogue must come back with another profile";
    EXPECT_EQ(state->status(3), SlotStatus::Playing);

    // Two slots: the hidden ones are emptied and forgotten.
    state->setLayout(2);
    EXPECT_EQ(state->layoutCount(), 2);
    EXPECT_EQ(store.getInt(kLayoutCountKey), 2);
    EXPECT_EQ(state->status(3), SlotStatus::Empty);
    EXPECT_FALSE(store.getString(slotUrlKey(3)));
    // Just slots 0 and 3 got players, so index 1 is the player of slot 3.
    EXPECT_TRUE(env.players.at(1)->released);
    EXPECT_EQ(state->activeSlot(), 0);
}

TEST_F(SlotModel, AnUnknownStoredLayoutGivesTwoSlotsButRestoresEverySlot) {
    auto& store = platform::settings();
    // 3 is not a layout the model accepts, so it falls back to 2; slot 3 is restored all the same
    // and gets volume 0 because it is not the active one.
    store.setInt(kLayoutCountKey, 3);
    store.setString(slotUrlKey(3), urlOf(kNews[1]));
    open(kNews);
    EXPECT_EQ(state->layoutCount(), 2);
    EXPECT_EQ(state->status(3), SlotStatus::Playing) << "a hidden slot still plays, silent";
    EXPECT_EQ(slotPlayer(3)->volumeSet, 0);
}

TEST_F(SlotModel, ClosingStopsTimersThenDrawsOneFrameThenReleasesThenPops) {
    open(kNews);
    state->pickChannel(0, kNews[0]);
    state->pickChannel(1, kNews[1]);
    playing(0);
    playing(1);
    auto first = env.players[0];
    auto second = env.players[1];
    env.journal.clear();

    auto closing = state->_closeScreen();
    // A second close while the screen is closing, or closed, has to do nothing: the journal has
    // one frame and one pop.
    state->_closeScreen().detach();
    // The five event subscriptions of both players end before the frame is drawn, so no event
    // reaches the model during the release. Each player is stopped before it is released, and the
    // screen is popped last, when no player is left.
    const Journal expected = {
        "p1 unsubscribe", "p1 unsubscribe", "p1 unsubscribe", "p1 unsubscribe",
        "p1 unsubscribe", "p2 unsubscribe", "p2 unsubscribe", "p2 unsubscribe",
        "p2 unsubscribe", "p2 unsubscribe", "frame",          "p1 stop",
        "p1 release",     "p2 stop",        "p2 release",     "pop"};
    EXPECT_EQ(env.journal, expected);
    EXPECT_EQ(state->player(0), nullptr);
    EXPECT_FALSE(state->controller(1));

    // Neither the watchdog nor a reconnect runs any more.
    int reads = first->stateReads;
    // 20 seconds cover several 3-second checks, the 12-second stall limit and the 4-second
    // reconnect.
    clock.advance(20000);
    EXPECT_EQ(first->stateReads, reads);
    EXPECT_EQ(env.players.size(), 2u);
}

TEST_F(SlotModel, TheFullScreenHandOffReleasesTheSlotAndStartsItAgainAfterwards) {
    open(kNews);
    state->pickChannel(0, kNews[3]);
    auto slotPlayerBefore = env.players[0];
    state->_openFullscreen(0).detach();
    // The full screen is still up at this point, and the slot has already let its player go; it
    // shows as starting until the full screen returns.
    EXPECT_TRUE(slotPlayerBefore->released) << "two players of one stream at once";
    EXPECT_EQ(state->status(0), SlotStatus::Starting);
    EXPECT_EQ(env.fullscreenOpened, std::vector<std::string>{urlOf(kNews[3])});
    clock.advance(1000);
    EXPECT_EQ(state->status(0), SlotStatus::Playing);
    EXPECT_EQ(env.players.back()->volumeSet, 100);
}

}  // namespace
}  // namespace valdora::multiview
