// The profile manager's status check: three probes at a time, group after group; a request made
// while a check runs is dropped; results are reused for ten whole minutes; a closed screen stops
// the check after its group. Then the real probe against the test provider: the statuses ok,
// expired, invalid and error of panel and playlist profiles.
#include "app/profiles/profile_status_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/task.h"
#include "tests/support/provider.h"

namespace valdora::profiles {
namespace {

using core::ProfileStatus;
using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

// A probe that takes `delays[url]` ms and answers "ok", writing when each probe starts and ends.
struct FakeProbe {
    std::map<std::string, unsigned> delays;
    std::vector<std::string> events;
    int running = 0;
    int mostAtOnce = 0;

    ProfileStatusCheck::Probe probe() {
        return [this](std::string url) -> platform::Task<ProfileStatus> { return run(url); };
    }

    // The address is taken by value because the coroutine still needs it after the wait, when a
    // caller's string could be gone.
    platform::Task<ProfileStatus> run(std::string url) {
        events.push_back("start " + url);
        // Counts this probe before comparing, so mostAtOnce includes the one just started.
        mostAtOnce = std::max(mostAtOnce, ++running);
        // Looks with count first, since reading a missing key with [] would add it with a delay of
        // 0. Addresses without an entry take 5.
        auto wait = platform::sleepFor(delays.count(url) ? delays[url] : 5);
        co_await wait;
        --running;
        events.push_back("end " + url);
        co_return ProfileStatus{"ok", std::nullopt};
    }

    // Filters the event list instead of keeping a second one, so both views agree. The 6 is the
    // length of "start " with its space.
    std::vector<std::string> started() const {
        std::vector<std::string> out;
        for (const std::string& e : events) {
            if (e.starts_with("start ")) {
                out.push_back(e.substr(6));
            }
        }
        return out;
    }
};

// What the screen side of a check saw.
struct Screen {
    bool shown = true;
    std::vector<std::string> cleared;
    std::map<std::string, ProfileStatus> statuses;
    std::vector<std::string> arrivals;

    // The three hooks say whether the screen is still open, clear the addresses about to be
    // probed, and deliver one result. They point back to this Screen, so it has to outlive the
    // run.
    ProfileStatusCheck::Hooks hooks() {
        return {[this] { return shown; },
                [this](const std::vector<std::string>& urls) {
                    cleared = urls;
                    for (const std::string& url : urls) {
                        statuses.erase(url);
                    }
                },
                [this](const std::string& url, const ProfileStatus& status) {
                    statuses[url] = status;
                    arrivals.push_back(url);
                }};
    }
};

void runToEnd(platform::Task<void>& task) {
    ASSERT_TRUE(platform::runUntilDone(task, 10000));
}

// Runs seven addresses as 3 + 3 + 1. In the first group b ends at 5, c at 20 and a at 60, and only
// then does d start. Filling b's free place at once would also keep the maximum at 3, so the exact
// event order is what proves the grouping.
TEST(ProfileStatusCheck, ProbesInGroupsOfThreeEachAfterThePreviousHasFinished) {
    ProfileStatusCache cache;
    FakeProbe fake;
    // Within a group the slowest decides when the next group starts.
    fake.delays = {{"a", 60}, {"b", 5}, {"c", 20}, {"d", 5}, {"e", 40}, {"f", 5}, {"g", 5}};
    ProfileStatusCheck check(cache, fake.probe(), [] { return Time{} + 1h; });
    Screen screen;
    auto run = check.run({"a", "b", "", "c", "d", "e", "f", "g"}, false, screen.hooks());
    // True before anything has driven the task: run works up to its first wait as soon as it is
    // called.
    EXPECT_TRUE(check.checking());
    runToEnd(run);
    EXPECT_FALSE(check.checking());
    EXPECT_EQ(fake.mostAtOnce, 3);
    EXPECT_EQ(fake.started(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}))
        << "the empty address is never probed";
    const std::vector<std::string> expected = {
        "start a", "start b", "start c", "end b", "end c", "end a",  //
        "start d", "start e", "start f", "end d", "end f", "end e",  //
        "start g", "end g"};
    EXPECT_EQ(fake.events, expected);
    // Each clearing replaces the recorded list, so finding all seven here means they were cleared
    // in one call, not group by group.
    EXPECT_EQ(screen.cleared, fake.started());
    EXPECT_EQ(screen.arrivals, (std::vector<std::string>{"b", "c", "a", "d", "f", "e", "g"}))
        << "each result is shown as it comes, not after its group";
    EXPECT_EQ(cache.size(), 7u);
}

TEST(ProfileStatusCheck, ARequestWhileACheckRunsIsDropped) {
    ProfileStatusCache cache;
    FakeProbe fake;
    fake.delays = {{"a", 50}};
    ProfileStatusCheck check(cache, fake.probe(), [] { return Time{}; });
    Screen screen;
    // The delay of 50 keeps this check waiting while the second request is made.
    auto first = check.run({"a"}, false, screen.hooks());
    // Forced on purpose: force skips the cached results but does not get past a check already
    // running. The dropped request is not queued either, so b is probed only when the third call
    // asks for it.
    auto second = check.run({"b"}, true, screen.hooks());
    EXPECT_TRUE(second.done()) << "the second request returns at once";
    runToEnd(first);
    EXPECT_EQ(fake.started(), std::vector<std::string>{"a"});
    auto third = check.run({"b"}, false, screen.hooks());
    runToEnd(third);
    EXPECT_EQ(fake.started(), (std::vector<std::string>{"a", "b"})) << "idle again afterwards";
}

// The age is cut to whole minutes before it is compared with ten. 9 min 59 s counts as 9 and is
// reused, 10 min is probed again. An entry dated 5 minutes ahead, as after the clock was set back,
// still counts as fresh.
TEST(ProfileStatusCheck, ResultsAreReusedForTenWholeMinutesUnlessForced) {
    struct Case {
        std::chrono::seconds age;
        bool force;
        bool probed;
    };
    const Case cases[] = {
        {0s, false, false},   {9min + 59s, false, false}, {10min, false, true},
        {25min, false, true}, {0s, true, true},           {-5min, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.age.count()) + (c.force ? " s forced" : " s"));
        ProfileStatusCache cache;
        const Time checkedAt = Time{} + 100h;
        // The cache says "expired" while the fake probe answers "ok", so the kind on the screen
        // tells which of the two it came from.
        cache["a"] = {ProfileStatus{"expired", std::nullopt}, checkedAt};
        FakeProbe fake;
        Time now = checkedAt + c.age;
        ProfileStatusCheck check(cache, fake.probe(), [&] { return now; });
        Screen screen;
        auto run = check.run({"a"}, c.force, screen.hooks());
        runToEnd(run);
        EXPECT_EQ(fake.started().size(), c.probed ? 1u : 0u);
        EXPECT_EQ(screen.statuses["a"].kind, c.probed ? "ok" : "expired");
        EXPECT_EQ(screen.cleared.empty(), !c.probed)
            << "only a probed card shows the checking line first";
        // Reusing a result must not renew its time, or a screen opened often enough would never
        // probe again.
        EXPECT_EQ(cache["a"].checkedAt, c.probed ? now : checkedAt);
    }
}

// The screen is open when run starts and closed before the first result arrives. The three probes
// under way still finish and are cached for the next visit, while d and e are never started.
TEST(ProfileStatusCheck, AClosedScreenStopsTheCheckAfterItsGroup) {
    ProfileStatusCache cache;
    FakeProbe fake;
    ProfileStatusCheck check(cache, fake.probe(), [] { return Time{}; });
    Screen screen;
    fake.delays = {{"a", 30}, {"b", 10}, {"c", 10}};
    auto run = check.run({"a", "b", "c", "d", "e"}, false, screen.hooks());
    // Closed while the first group runs: that group still fills the cache, nothing is shown.
    screen.shown = false;
    runToEnd(run);
    // Stopping early must also end the checking state, or later requests would be dropped as if a
    // check were still running.
    EXPECT_FALSE(check.checking());
    EXPECT_EQ(fake.started(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(screen.arrivals.empty());
    EXPECT_EQ(cache.size(), 3u);
}

// The address is the key of both the cache and the screen's statuses, so two profiles with the
// same one get the same answer. How many probes were made is left open.
TEST(ProfileStatusCheck, TwoProfilesWithOneAddressShareTheirCacheEntry) {
    ProfileStatusCache cache;
    FakeProbe fake;
    ProfileStatusCheck check(cache, fake.probe(), [] { return Time{}; });
    Screen screen;
    auto run = check.run({"a", "a"}, false, screen.hooks());
    runToEnd(run);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(screen.statuses.size(), 1u);
}

// The real probe against the provider, through the check as the manager runs it.
TEST(ProfileStatusCheck, ProviderStatusesOfPanelAndPlaylistProfiles) {
    // Two providers are needed because each serves a single account.json, and one has to report an
    // active account while the other reports an expired one.
    testing::Provider active;
    testing::Provider expired;
    // Thirty days ahead of the real clock, so the account stays active whenever the test runs.
    const std::string future =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                           (platform::wallNow() + 24h * 30).time_since_epoch())
                           .count());
    active.put("panel/account.json",
               R"({"user_info":{"auth":1,"status":"Active","exp_date":")" + future + R"("}})");
    // Names the one login this provider accepts, which makes "veli" invalid although the account
    // file itself says Active.
    active.put("panel/accounts.json", R"([{"username":"ali","password":"pw"}])");
    expired.put("panel/account.json", R"({"user_info":{"status":"Expired"}})");
    active.put("list.m3u", "#EXTM3U\n#EXTINF:-1,A\nhttp://127.0.0.1:1/a.ts\n");
    // A page that answers but is no playlist, like a login page, must give "invalid". "error" is
    // for a server that cannot be reached, which the addresses on port 1 stand for.
    active.put("page.html", "<!DOCTYPE html><html><body>Login</body></html>");
    auto xtream = [](const testing::Provider& p, const char* user) {
        return "xtream://" + p.url("") + ":::" + user + ":::pw";
    };
    struct Case {
        std::string url;
        std::string kind;
        // Only the first account has an exp_date; playlists and failed logins have no expiry to
        // show.
        bool expiry;
    };
    const std::vector<Case> cases = {
        {xtream(active, "ali"), "ok", true},
        {xtream(expired, "ali"), "expired", false},
        {xtream(active, "veli"), "invalid", false},
        {"xtream://http://127.0.0.1:1:::ali:::pw", "error", false},
        {active.url("/list.m3u"), "ok", false},
        {active.url("/page.html"), "invalid", false},
        {"http://127.0.0.1:1/list.m3u", "error", false},
    };
    std::vector<std::string> urls;
    for (const Case& c : cases) {
        urls.push_back(c.url);
    }
    ProfileStatusCache cache;
    // Given neither a probe nor a clock, the check uses its real ones, so the requests go out to
    // the test providers.
    ProfileStatusCheck check(cache);
    Screen screen;
    auto run = check.run(urls, false, screen.hooks());
    ASSERT_TRUE(platform::runUntilDone(run, 60000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Makes sure a result arrived before it is read, as [] on a missing address would add a
        // blank status and hide the real failure.
        ASSERT_EQ(screen.statuses.count(c.url), 1u);
        EXPECT_EQ(screen.statuses[c.url].kind, c.kind);
        EXPECT_EQ(screen.statuses[c.url].expiry.has_value(), c.expiry);
    }
}

}  // namespace
}  // namespace valdora::profiles
