/*
 * Probes profile addresses against a local test provider and checks the kind of the result and,
 * for panel accounts, the expiry. An xtream address is judged by the account answer, a get.php
 * address by the account and failing that by the playlist, and a plain http address by the status
 * and first bytes of its answer. Tests shape these answers by writing files below the root of the
 * provider, which the whole suite shares, so files left by one test are still there for the next.
 */
#include "app/core/profile_status.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/task.h"
#include "tests/support/provider.h"
#include "tests/support/test_env.h"

namespace valdora::core {
namespace {

using std::chrono::sys_seconds;
using Expiry = std::optional<sys_seconds>;

// Drives the task until it is done or the time is up. The result is read only from a finished
// task; otherwise the kind unfinished, which no case expects, makes the caller's comparison fail
// too while the test goes on.
ProfileStatus probeNow(const std::string& url, unsigned timeoutMs = 20000) {
    platform::Task<ProfileStatus> task = _probeProfile(url);
    EXPECT_TRUE(platform::runUntilDone(task, timeoutMs)) << "probe did not finish: " << url;
    return task.done() ? task.result() : ProfileStatus{"unfinished", std::nullopt};
}

std::string describe(const ProfileStatus& s) {
    std::string out = s.kind;
    if (s.expiry) {
        out += " until " + std::to_string(s.expiry->time_since_epoch().count());
    }
    return out;
}

sys_seconds wholeSecondsFromNow(std::chrono::seconds offset) {
    return std::chrono::floor<std::chrono::seconds>(platform::wallNow()) + offset;
}

std::string epoch(sys_seconds t) {
    return std::to_string(t.time_since_epoch().count());
}

class ProfileStatusTest : public ::testing::Test {
protected:
    // One provider serves the whole suite, so its files outlast a test. A test that depends on the
    // account answer therefore sets or removes it first.
    static void SetUpTestSuite() { s_provider = new testing::Provider(); }
    static void TearDownTestSuite() {
        delete s_provider;
        s_provider = nullptr;
    }

    const testing::Provider& provider() const { return *s_provider; }

    std::string xtreamUrl(const std::string& user = "ali", const std::string& pass = "pw") const {
        return "xtream://" + provider().url("") + ":::" + user + ":::" + pass;
    }
    std::string getPhpUrl() const {
        return provider().url("/get.php?username=ali&password=pw&type=m3u_plus");
    }

    void setAccountAnswer(const std::string& body) const {
        provider().put("panel/account.json", body);
    }
    void removeAccountAnswer() const {
        std::remove((provider().root() + "/panel/account.json").c_str());
    }

    static testing::Provider* s_provider;
};

testing::Provider* ProfileStatusTest::s_provider = nullptr;

TEST_F(ProfileStatusTest, PanelAccountAnswers) {
    sys_seconds future = wholeSecondsFromNow(std::chrono::hours(24 * 30));
    sys_seconds past = wholeSecondsFromNow(-std::chrono::hours(24));
    struct Case {
        std::string answer;
        std::string kind;
        // Held in seconds, since the clock's nanoseconds are too narrow for the late dates below:
        // 9999999999 seconds are about 10 to the 19th nanoseconds, and a signed 64-bit count ends
        // near 9.2 times 10 to the 18th.
        Expiry expiry;
    };
    // An auth of 0, as number or text, outranks an active status and a future date, and the date
    // is dropped. Otherwise the status counts in either case of letters, and an active account
    // whose date has passed is expired. The values 0, null and 1.5 give no date. An expired
    // account keeps its date, a banned one does not. JSON without a user_info object is invalid,
    // while text that is not JSON is an error.
    const std::vector<Case> cases = {
        {R"({"user_info":{"auth":0,"status":"Active","exp_date":")" + epoch(future) + R"("}})",
         "invalid", std::nullopt},
        {R"({"user_info":{"auth":"0"}})", "invalid", std::nullopt},
        {R"({"user_info":{"auth":1,"status":"Active","exp_date":")" + epoch(future) + R"("}})",
         "ok", future},
        {R"({"user_info":{"status":"ACTIVE","exp_date":)" + epoch(future) + "}}", "ok", future},
        {R"({"user_info":{"status":"active","exp_date":")" + epoch(past) + R"("}})", "expired",
         past},
        {R"({"user_info":{"status":"Active","exp_date":"0"}})", "ok", std::nullopt},
        {R"({"user_info":{"status":"Active","exp_date":null}})", "ok", std::nullopt},
        {R"({"user_info":{"status":"Active"}})", "ok", std::nullopt},
        {R"({"user_info":{"status":"Active","exp_date":1.5}})", "ok", std::nullopt},
        {R"({"user_info":{"status":"Expired"}})", "expired", std::nullopt},
        {R"({"user_info":{"status":"Expired","exp_date":")" + epoch(future) + R"("}})", "expired",
         future},
        {R"({"user_info":{"status":"Banned","exp_date":")" + epoch(future) + R"("}})", "invalid",
         std::nullopt},
        {R"({"user_info":{"status":""}})", "ok", std::nullopt},
        {R"({"user_info":{}})", "ok", std::nullopt},
        {R"({"user_info":[]})", "invalid", std::nullopt},
        {R"({"server_info":{}})", "invalid", std::nullopt},
        {R"([1,2])", "invalid", std::nullopt},
        {"<html>panel</html>", "error", std::nullopt},
        // Expiries past the clock's nanosecond range (the year 2262) are still in the future.
        {R"({"user_info":{"status":"Active","exp_date":"9999999999"}})", "ok",
         sys_seconds(std::chrono::seconds(9999999999))},
        {R"({"user_info":{"status":"Active","exp_date":9223372036854775807}})", "ok",
         sys_seconds(std::chrono::seconds(INT64_MAX))},
        // Nested deeper than any answer needs: unreadable, as text that is not JSON.
        {R"({"user_info":{"auth":)" + std::string(100000, '[') + std::string(100000, ']') + "}}",
         "error", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.substr(0, 80));
        setAccountAnswer(c.answer);
        ProfileStatus got = probeNow(xtreamUrl());
        EXPECT_EQ(got, (ProfileStatus{c.kind, c.expiry})) << describe(got);
    }
}

TEST_F(ProfileStatusTest, PanelFailuresAndBrokenAddresses) {
    setAccountAnswer(R"({"user_info":{"status":"Active"}})");
    EXPECT_EQ(probeNow(xtreamUrl()).kind, "ok");

    struct Case {
        std::string url;
        std::string kind;
    };
    const std::vector<Case> cases = {
        // A server with a path below which the panel does not answer: 404.
        {"xtream://" + provider().url("/nothing") + ":::ali:::pw", "error"},
        {"xtream://http://127.0.0.1:1:::ali:::pw", "error"},
        {"xtream://" + provider().url("") + ":::ali", "error"},
        {"xtream://", "error"},
        {"xtream://not a server:::ali:::pw", "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(probeNow(c.url).kind, c.kind);
    }
}

TEST_F(ProfileStatusTest, CredentialsTravelAsQueryValues) {
    // Pasted into the query as it is, the password would not arrive whole: the ampersand would end
    // the value after p, the plus would be read as a space and the hash sign would start the
    // fragment.
    provider().put("panel/accounts.json", R"([{"username":"ali veli","password":"p&ss=1+2#ö"}])");
    setAccountAnswer(R"({"user_info":{"status":"Active"}})");
    EXPECT_EQ(probeNow(xtreamUrl("ali veli", "p&ss=1+2#ö")).kind, "ok");
    EXPECT_EQ(probeNow(xtreamUrl("ali veli", "p&ss")).kind, "invalid");
    // Removed because other tests log in as ali with pw, an account this list does not contain.
    std::remove((provider().root() + "/panel/accounts.json").c_str());
}

TEST_F(ProfileStatusTest, GetPhpPlaylistFallsBackToPlaylistCheck) {
    provider().put("panel/get.m3u", "#EXTM3U\n#EXTINF:-1,Kanal\nhttp://h/1.ts\n");

    removeAccountAnswer();  // the panel answers 404
    EXPECT_EQ(probeNow(getPhpUrl()), (ProfileStatus{"ok", std::nullopt}));

    setAccountAnswer("not json");
    EXPECT_EQ(probeNow(getPhpUrl()).kind, "ok");

    // Valid JSON without an account object is no verdict here, just like the text that was not
    // JSON, so the playlist decides.
    setAccountAnswer(R"({"user_info":null})");
    EXPECT_EQ(probeNow(getPhpUrl()).kind, "ok");

    // A real account answer settles it without the playlist.
    setAccountAnswer(R"({"user_info":{"auth":0}})");
    // The playlist is still there and would give ok, so invalid can come only from the account.
    // The next step removes the playlist to show the same for ok.
    EXPECT_EQ(probeNow(getPhpUrl()).kind, "invalid");
    setAccountAnswer(R"({"user_info":{"status":"Active"}})");
    std::remove((provider().root() + "/panel/get.m3u").c_str());
    EXPECT_EQ(probeNow(getPhpUrl()).kind, "ok");

    removeAccountAnswer();
    EXPECT_EQ(probeNow(getPhpUrl()).kind, "invalid");  // playlist 404
}

TEST_F(ProfileStatusTest, PlaylistAnswers) {
    // A byte order mark, empty lines and spaces may come before the first marker.
    provider().put("list.m3u",
                   "\xEF\xBB\xBF\r\n\n  #EXTM3U url-tvg=\"x\"\n#EXTINF:-1,A\nhttp://h/1\n");
    provider().put("entries.txt", "junk first\n#EXTINF:-1,A\nhttp://h/1\n");
    provider().put("page.html", "<!DOCTYPE html><html><body>Login</body></html>");
    // The marker is in the text, but the bytes before it are not valid UTF-8, and the expected
    // kind is invalid.
    provider().put("latin1.m3u", "\xFF\xFE#EXTM3U\n");
    // The first marker lies beyond the first thousand bytes but inside the sampled range.
    provider().put("late.m3u", "#" + std::string(1005, 'x') + "\n#EXTINF:-1,A\nhttp://h/1\n");
    // The first line takes 1 + 1030 + 1 = 1032 bytes, so the marker starts at offset 1032, past
    // the sampled range. In late.m3u it starts at 1007 and is found.
    provider().put("beyond.m3u", "#" + std::string(1030, 'x') + "\n#EXTINF:-1,A\nhttp://h/1\n");
    // Deliberately no playlist: a local file gives ok by being there, whatever its content.
    std::string local = testing::makeTempDir("files") + "/list.m3u";
    testing::writeAll(local, "not even a playlist");

    struct Case {
        std::string url;
        std::string kind;
    };
    // The statuses 401, 403, 404 and 410 give invalid; 400, 500 and 503 give error, as a failed
    // connection does. Redirects are followed, and an answer without a length is still read. A
    // file address needs an absolute path.
    const std::vector<Case> cases = {
        {provider().url("/list.m3u"), "ok"},
        {provider().url("/entries.txt"), "ok"},
        {provider().url("/page.html"), "invalid"},
        {provider().url("/latin1.m3u"), "invalid"},
        {provider().url("/late.m3u?chunked=1"), "ok"},
        {provider().url("/late.m3u"), "ok"},
        {provider().url("/beyond.m3u"), "invalid"},
        {provider().url("/list.m3u?redirect=2"), "ok"},
        {provider().url("/list.m3u?nolength=1"), "ok"},
        {provider().url("/missing.m3u"), "invalid"},
        {provider().url("/list.m3u?status=401"), "invalid"},
        {provider().url("/list.m3u?status=403"), "invalid"},
        {provider().url("/list.m3u?status=410"), "invalid"},
        {provider().url("/list.m3u?status=400"), "error"},
        {provider().url("/list.m3u?status=500"), "error"},
        {provider().url("/list.m3u?status=503"), "error"},
        {"http://127.0.0.1:1/list.m3u", "error"},
        {"rtsp://127.0.0.1/stream", "error"},
        {"not an address", "error"},
        {"file://" + local, "ok"},
        {"file://" + local + ".missing", "error"},
        {"file://relative/list.m3u", "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ProfileStatus got = probeNow(c.url);
        EXPECT_EQ(got, (ProfileStatus{c.kind, std::nullopt})) << describe(got);
    }
}

// Slow answers end at their own deadlines. At most two run side by side: the client keeps two
// connections per host, and a stalled body holds its connection until the transfer's own
// deadline.
TEST_F(ProfileStatusTest, SlowPlaylistsEndAtTheirDeadlines) {
    provider().put("slow.m3u", "#EXTM3U\n#EXTINF:-1,A\nhttp://h/1\n");
    struct Case {
        std::string query;
        std::string kind;
    };
    // A third probe beside the first two could wait for a connection held by a stalled body and
    // fail for that reason, so it gets its own round. The first eight bytes of the playlist are
    // #EXTM3U and its line break, enough to be judged ok.
    const std::vector<std::vector<Case>> rounds = {
        {
            {"delay_head=17000", "error"},  // no head within 15 s
            // Head and a first piece, then silence: the piece is judged at the body deadline.
            {"stall_after=8", "ok"},
        },
        {
            {"stall_after=0", "error"},  // head, then no body
        },
    };
    for (const auto& round : rounds) {
        std::vector<platform::Task<ProfileStatus>> tasks;
        for (const Case& c : round) {
            // The probes of a round are created before the first is awaited, so their waits
            // overlap instead of adding up.
            tasks.push_back(_probeProfile(provider().url("/slow.m3u?" + c.query)));
        }
        for (std::size_t i = 0; i < round.size(); ++i) {
            SCOPED_TRACE(round[i].query);
            ASSERT_TRUE(platform::runUntilDone(tasks[i], 40000));
            EXPECT_EQ(tasks[i].result().kind, round[i].kind);
        }
    }
}

}  // namespace
}  // namespace valdora::core
